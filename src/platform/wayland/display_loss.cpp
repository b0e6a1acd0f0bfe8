// A GLib log writer for the toolkit's words on a lost compositor, and a
// thread that watches a connection of its own for the compositor's end.
#include "platform/wayland/display_loss.h"

#include <glib.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/desktop_loss.h"

namespace mv {

namespace {

std::string gDisplay;
int gExitCode = 0;
std::function<void()> gLastWords;
std::atomic<bool> gGuiReporting{false};
std::atomic<bool> gReported{false};
std::thread::id gGuiThread;

// Long enough for the toolkit's own connection to meet the loss when its
// thread is idle; short enough to end well within two seconds.
constexpr auto kGuiGrace = std::chrono::milliseconds(700);

[[noreturn]] void report() {
  if (!gReported.exchange(true))
    std::fprintf(stderr, "macrovane: lost the connection to the Wayland display %s\n", gDisplay.c_str());
  std::fflush(stdout);
  _exit(gExitCode);
}

// What GDK logs when it meets the compositor's end, just before it exits on
// its own; "%d" stands for a number, "%s" for any text.
constexpr const char* kLossReports[] = {
    "Lost connection to Wayland compositor.",
    "Error %d (%s) dispatching to Wayland display.",
    "Error reading events from display: %s",
    "Error flushing display: %s",
};

// Whether `text` is `pattern` with its "%d" and "%s" filled in.
bool matchesReport(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (pattern[0] == '%' && pattern[1] == 'd') {
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    while (std::isdigit(static_cast<unsigned char>(*text))) ++text;
    return matchesReport(pattern + 2, text);
  }
  if (pattern[0] == '%' && pattern[1] == 's') {
    for (const char* rest = text;; ++rest) {
      if (matchesReport(pattern + 2, rest)) return true;
      if (*rest == '\0') return false;
    }
  }
  return *pattern == *text && matchesReport(pattern + 1, text + 1);
}

GLogWriterOutput onLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  const char* domain = nullptr;
  const char* message = nullptr;
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[i].value);
    if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = static_cast<const char*>(fields[i].value);
  }
  if (domain && message && std::strcmp(domain, "Gdk") == 0 && isDisplayLossReport(message)) {
    gGuiReporting = true;
    if (gLastWords) gLastWords();
    report();
  }
  return g_log_writer_default(level, fields, count, data);
}

void watch(wl_display* display) {
  pollfd fd = {wl_display_get_fd(display), 0, 0};
  while (poll(&fd, 1, -1) < 0) {
  }
  if (!(fd.revents & (POLLHUP | POLLERR))) return;
  // The GUI thread, reporting already or about to, exits with last words.
  std::this_thread::sleep_for(kGuiGrace);
  if (gGuiReporting) std::this_thread::sleep_for(kGuiGrace);
  report();
}

}  // namespace

bool isDisplayLossReport(const char* message) {
  for (const char* pattern : kLossReports)
    if (matchesReport(pattern, message)) return true;
  return false;
}

void exitOnLostWaylandDisplay(const std::string& display, int exitCode, std::function<void()> lastWords) {
  gDisplay = display;
  gExitCode = exitCode;
  gLastWords = std::move(lastWords);
  gGuiThread = std::this_thread::get_id();
  g_log_set_writer_func(onLog, nullptr, nullptr);
  // A compositor that stopped answering is as good as gone.
  onDesktopLoss([](const std::string&) {
    if (std::this_thread::get_id() == gGuiThread && gLastWords && !gGuiReporting.exchange(true)) gLastWords();
    report();
  });
  // A connection that asks nothing: the compositor's end is all it hears.
  if (wl_display* watching = wl_display_connect(display.c_str())) std::thread(watch, watching).detach();
}

}  // namespace mv
