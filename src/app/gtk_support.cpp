// GTK specifics: the window's CSS style (font, compact controls); signals through
// GLib's own self-pipe, so no work happens in a signal handler.
#include "app/gtk_support.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace mv {

namespace {

// "A,B C" as the CSS list "A", "B C".
std::string cssFamilies(const char* faces) {
  std::string families;
  for (const char* f = faces; *f;) {
    const char* end = std::strchr(f, ',');
    if (!end) end = f + std::strlen(f);
    if (!families.empty()) families += ", ";
    families.append("\"").append(f, end).append("\"");
    f = *end ? end + 1 : end;
  }
  return families;
}

// The font declarations of `faces` at `points`.
std::string fontCss(const char* faces, int points) {
  return "font-family: " + cssFamilies(faces) + "; font-size: " + std::to_string(points) + "pt;";
}

// Added for every widget on the screen, above the theme; the caller owns
// the returned reference.
GtkCssProvider* addScreenStyle(const std::string& css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return provider;
}

}  // namespace

void useWindowStyle(void* frameWidget, const char* faces, int points) {
  gtk_widget_set_name(GTK_WIDGET(frameWidget), "mv-window");
  static const char kCompactCss[] =
      "button { padding: 0px 2px; min-height: 0px; min-width: 0px; }\n"
      "checkbutton { padding: 0px; min-height: 0px; }\n"
      "checkbutton check { min-width: 10px; min-height: 10px; margin: 0px 2px 0px 0px; }\n"
      "entry { padding: 0px 3px; min-height: 0px; }\n"
      "combobox button { padding: 0px 4px; min-height: 0px; }\n"
      // The theme's own PNG renderings of the check mark and the arrow: its
      // SVG ones would load an SVG renderer of several MiB for two icons.
      "checkbutton check:checked { -gtk-icon-source: -gtk-recolor(url("
      "'resource:///org/gtk/libgtk/theme/Adwaita/assets/check-symbolic.symbolic.png')); }\n"
      "combobox arrow { min-width: 10px; min-height: 10px; -gtk-icon-source: -gtk-recolor(url("
      "'resource:///org/gtk/libgtk/icons/16x16/status/pan-down-symbolic.symbolic.png')); }\n"
      "treeview.view { padding: 0px 2px; }\n"
      // No label of the window is bold; a bold one, measured though never
      // seen, would load a second face.
      "button label { font-weight: normal; }\n"
      "#mv-spaced-label label { letter-spacing: 2px; }\n";
  // Every widget in the window inherits its font, the menu bar too: one
  // font at one size is one font to load and match.
  // One provider, added once: each change of the screen's providers makes
  // GTK look at every style again.
  g_object_unref(addScreenStyle(kCompactCss + ("#mv-window { " + fontCss(faces, points) + " }\n")));
}

CreationFont::CreationFont(const char* faces, int points)
    : provider_(addScreenStyle("* { " + fontCss(faces, points) + " }\n")) {}

CreationFont::~CreationFont() {
  auto* provider = static_cast<GtkCssProvider*>(provider_);
  gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider));
  g_object_unref(provider);
}

void drawOwnTitleBarOnWayland(void* frameWidget, const char* title) {
#ifdef GDK_WINDOWING_WAYLAND
  GtkWidget* window = GTK_WIDGET(frameWidget);
  if (!GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(window))) return;
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), title);
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar), "icon:minimize,close");
  // The theme's compact title bar, as GTK's own decoration has it.
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "default-decoration");
  gtk_widget_show(bar);
  gtk_window_set_titlebar(GTK_WINDOW(window), bar);
#else
  (void)frameWidget, (void)title;
#endif
}

// The title bar GTK draws spans the frame's width at its top, and the
// window's content ends at its bottom: what lies beyond is margin.
FrameMargins clientDecorationMargins(void* frameWidget) {
  GtkWidget* window = GTK_WIDGET(frameWidget);
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  struct Found {
    GtkWidget* content;
    GtkWidget* titlebar = nullptr;
  } found{content};
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer data) {
        auto* f = static_cast<Found*>(data);
        if (child != f->content && gtk_widget_get_visible(child)) f->titlebar = child;
      },
      &found);
  if (!found.titlebar || !content || !gtk_widget_get_realized(window)) return {};
  GtkAllocation bar, inside;
  gtk_widget_get_allocation(found.titlebar, &bar);
  gtk_widget_get_allocation(content, &inside);
  const int width = gtk_widget_get_allocated_width(window), height = gtk_widget_get_allocated_height(window);
  return {bar.x, bar.y, width - bar.x - bar.width, height - inside.y - inside.height};
}

unsigned long afterEachLayout(void* gtkWidget, std::function<void()> laidOut) {
  using Call = std::function<void()>;
  return g_signal_connect_data(
      gtkWidget, "size-allocate",
      G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer call) { (*static_cast<Call*>(call))(); }),
      new Call(std::move(laidOut)), [](gpointer call, GClosure*) { delete static_cast<Call*>(call); },
      G_CONNECT_AFTER);
}

void stopWatchingLayout(void* gtkWidget, unsigned long watch) {
  if (watch) g_signal_handler_disconnect(gtkWidget, watch);
}

void spaceOutLabel(void* gtkWidget) { gtk_widget_set_name(GTK_WIDGET(gtkWidget), "mv-spaced-label"); }

namespace {

std::function<void(int)> gStopSignalHandler;

gboolean onStopSignal(gpointer signal) {
  if (gStopSignalHandler) gStopSignalHandler(GPOINTER_TO_INT(signal));
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watchStopSignals(std::function<void(int)> handler) {
  gStopSignalHandler = std::move(handler);
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    g_unix_signal_add(signal, onStopSignal, GINT_TO_POINTER(signal));
}

bool applicationHasFocus() {
  GList* windows = gtk_window_list_toplevels();
  bool focus = false;
  for (GList* w = windows; w && !focus; w = w->next)
    focus = gtk_window_is_active(GTK_WINDOW(w->data)) || gtk_window_has_toplevel_focus(GTK_WINDOW(w->data));
  g_list_free(windows);
  return focus;
}

void dieBySignal(int signal) {
  std::fflush(nullptr);
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void measureShownEntryOnly(void* gtkComboBox) {
  GtkWidget* shown = gtk_bin_get_child(GTK_BIN(gtkComboBox));
  if (shown && GTK_IS_CELL_VIEW(shown)) gtk_cell_view_set_fit_model(GTK_CELL_VIEW(shown), FALSE);
}

void useFixedRowHeight(void* gtkTreeView) {
  GtkTreeView* view = GTK_TREE_VIEW(gtkTreeView);
  GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0);
  if (!column) return;
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  // As wide as the list shows it: a wider line is cut off as before.
  gtk_tree_view_column_set_fixed_width(column, 1);
  gtk_tree_view_column_set_expand(column, TRUE);
  gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

}  // namespace mv
