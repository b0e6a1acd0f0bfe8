// A GTK3 window with one entry: prints the entry's text when Return
// activates it or SIGUSR1 arrives, and exits. Run under GDK_BACKEND=wayland
// by the tests; with PROBE_READY_FILE set, creates that file once the window
// is mapped; PROBE_TITLE names the window ("gtk entry probe" without it).
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

namespace {

void onActivate(GtkEntry* entry, gpointer) {
  std::printf("%s\n", gtk_entry_get_text(entry));
  std::fflush(stdout);
  gtk_main_quit();
}

gboolean onSignal(gpointer entry) {
  onActivate(GTK_ENTRY(entry), nullptr);
  return G_SOURCE_REMOVE;
}

gboolean onMapped(GtkWidget*, GdkEvent*, gpointer) {
  if (const char* ready = std::getenv("PROBE_READY_FILE"))
    if (FILE* f = std::fopen(ready, "w")) std::fclose(f);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const char* title = std::getenv("PROBE_TITLE");
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "gtk entry probe");
  GtkWidget* entry = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), entry);
  g_signal_connect(entry, "activate", G_CALLBACK(onActivate), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
  g_unix_signal_add(SIGUSR1, onSignal, entry);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(entry);
  gtk_main();
  return 0;
}
