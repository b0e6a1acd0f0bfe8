// Xlib reports a broken connection to one process-wide IO error handler and
// exits when it returns, so the handler never returns: the first thread to
// claim the report writes it and ends the process.
#include "platform/x11/x11_display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace mv {

namespace {

int gExitCode = 1;
std::function<void()> gLastWords;
std::thread::id gGuiThread;
// Publishes the three above to threads that were running before they were set.
std::atomic<bool> gInstalled{false};
std::atomic<bool> gClaimed{false};
std::atomic<bool> gFinishing{false};
thread_local bool tReporting = false;

// Long enough for a GUI thread that polls its connection to see it broken
// too; short enough to end well within two seconds.
constexpr auto kGuiGrace = std::chrono::milliseconds(700);
constexpr auto kStep = std::chrono::milliseconds(10);

// Once: a thread that gave up waiting must not repeat the line of one that
// is already exiting.
[[noreturn]] void finish(Display* display) {
  if (gFinishing.exchange(true))
    for (;;) pause();
  std::fflush(stdout);
  std::fprintf(stderr, "macrovane: lost the connection to the X display %s\n", DisplayString(display));
  std::fflush(stderr);
  _exit(gExitCode);
}

int lostDisplay(Display* display) {
  gInstalled.load(std::memory_order_acquire);
  // The last words themselves met a dead connection.
  if (tReporting) finish(display);
  const bool onGui = std::this_thread::get_id() == gGuiThread;
  if (!onGui && gLastWords) {
    // The GUI thread can read the window; give it the chance to report.
    const auto deadline = std::chrono::steady_clock::now() + kGuiGrace;
    while (!gClaimed.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(kStep);
  }
  if (!gClaimed.exchange(true)) {
    tReporting = true;
    if (onGui && gLastWords) gLastWords();
    finish(display);
  }
  // Another thread reports. Should its last words hang, end without them.
  if (!onGui) {
    std::this_thread::sleep_for(kGuiGrace);
    finish(display);
  }
  for (;;) pause();
}

}  // namespace

void exitOnLostDisplay(int exitCode, std::function<void()> lastWords) {
  gExitCode = exitCode;
  gLastWords = std::move(lastWords);
  gGuiThread = std::this_thread::get_id();
  gInstalled.store(true, std::memory_order_release);
  XSetIOErrorHandler(lostDisplay);
}

}  // namespace mv
