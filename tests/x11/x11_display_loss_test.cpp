// The X server going away mid-use: the process ends quickly with one line
// and the chosen exit code, whichever thread meets the broken connection
// first, the record thread blocked in XRecord included. Each case runs in
// a child process of its own (a death test) on a server of its own.
#include <gtest/gtest.h>

// Xlib only after gtest: its macros (None, Bool) clash with gtest names.
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_display_loss.h"
#include "support/x_server.h"

namespace mv {
namespace {

using testing::XServer;

constexpr int kLostDisplayExit = 3;
constexpr int kTooLate = 99;

// A GUI thread that waits on its own connection meets the loss itself;
// a busy one does not, and the record thread has to end the process.
enum class GuiThread { WaitsOnItsConnection, Busy };

void loseTheServer(GuiThread gui) {
  XServer server;
  if (!server.ok()) _exit(2);
  auto desktop = openX11Desktop(server.displayName().c_str());
  if (!desktop || desktop->startRecordHook([](const InputEvent&) {})) _exit(2);
  Display* own = XOpenDisplay(server.displayName().c_str());
  if (!own) _exit(2);
  exitOnLostDisplay(kLostDisplayExit, [] { std::fputs("final status\n", stderr); });
  server.crash();
  const auto killed = std::chrono::steady_clock::now();
  if (gui == GuiThread::WaitsOnItsConnection) {
    XEvent event;
    XNextEvent(own, &event);
  }
  std::this_thread::sleep_until(killed + std::chrono::seconds(2));
  _exit(kTooLate);
}

TEST(X11DisplayLoss, EndsWithinTwoSecondsFromAnyThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(loseTheServer(GuiThread::WaitsOnItsConnection), ::testing::ExitedWithCode(kLostDisplayExit),
              "^final status\nmacrovane: lost the connection to the X display :[0-9]+\n$");
  EXPECT_EXIT(loseTheServer(GuiThread::Busy), ::testing::ExitedWithCode(kLostDisplayExit),
              "^macrovane: lost the connection to the X display :[0-9]+\n$");
}

}  // namespace
}  // namespace mv
