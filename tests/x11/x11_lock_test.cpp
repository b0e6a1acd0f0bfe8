// The desktop's one lock is never held while it waits: key state and screen
// reads (what the record thread asks) answer while an activation polls.
#include <gtest/gtest.h>

// Xlib only after gtest: its macros (None, Bool) clash with gtest names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <thread>

#include "x11_desktop_fixture.h"
#include "x_client.h"

namespace mv {
namespace {

// A window manager in name only: it announces _NET_ACTIVE_WINDOW, counts the
// activation requests it gets and grants one only when told to.
class SilentWindowManager {
 public:
  explicit SilentWindowManager(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
    if (!display_) return;
    root_ = DefaultRootWindow(display_);
    check_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
    wmCheck_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    supported_ = XInternAtom(display_, "_NET_SUPPORTED", False);
    activeWindow_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    setWindowProperty(root_, wmCheck_, XA_WINDOW, check_);
    setWindowProperty(check_, wmCheck_, XA_WINDOW, check_);
    setWindowProperty(root_, supported_, XA_ATOM, activeWindow_);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~SilentWindowManager() {
    if (!display_) return;
    for (Atom property : {wmCheck_, supported_, activeWindow_}) XDeleteProperty(display_, root_, property);
    XDestroyWindow(display_, check_);
    XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Requests to activate `w` that the server has delivered so far.
  int requestsFor(Window w) {
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == activeWindow_ &&
          event.xclient.window == w)
        ++requests_;
    }
    return requests_;
  }
  bool waitForRequest(Window w, int timeoutMs) {
    pollfd pfd{ConnectionNumber(display_), POLLIN, 0};
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (requestsFor(w) == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      poll(&pfd, 1, 10);
    }
    return true;
  }
  void grant(Window w) {
    setWindowProperty(root_, activeWindow_, XA_WINDOW, w);
    XSync(display_, False);
  }

 private:
  void setWindowProperty(Window on, Atom name, Atom type, unsigned long value) {
    XChangeProperty(display_, on, name, type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value),
                    1);
  }

  Display* display_;
  Window root_ = 0, check_ = 0;
  Atom wmCheck_ = 0, supported_ = 0, activeWindow_ = 0;
  int requests_ = 0;
};

class X11LockTest : public testing::X11DesktopFixture {};

// The activation repeats its request every 100 ms for a second before it
// gives up: had key state waited for it, all ten requests would be in.
TEST_F(X11LockTest, KeyStateAndPixelsAnswerWhileAnActivationWaits) {
  testing::XClient client(server_->displayName());
  ASSERT_TRUE(client.waitMapped());
  SilentWindowManager wm(server_->displayName());
  ASSERT_TRUE(wm.ok());
  std::thread activation([&] { desktop_->activateWindow(client.id()); });
  const bool asked = wm.waitForRequest(client.id(), 5000);
  EXPECT_TRUE(asked);
  if (asked) {
    EXPECT_FALSE(desktop_->isKeyDown(VK_PAUSE));
    desktop_->snapshot(0, 0, 4, 4);
    EXPECT_LT(wm.requestsFor(client.id()), 10) << "the key state waited for the whole activation";
  }
  wm.grant(client.id());
  activation.join();
  EXPECT_EQ(desktop_->activeWindow(), client.id());
}

}  // namespace
}  // namespace mv
