// Windows on a real X server, with openbox and with no window manager:
// enumeration by title and class, activation, and windows that vanish.
#include <gtest/gtest.h>

// Xlib only after gtest: its macros (None, Bool) clash with gtest names.
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "x_client.h"

namespace mv {
namespace {

using testing::XClient;
using testing::XClientOptions;
using testing::XServer;
using testing::XServerOptions;

class X11WindowsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    server_ = std::make_unique<XServer>(XServerOptions{.windowManager = GetParam()});
    ASSERT_TRUE(server_->ok());
    desktop_ = openX11Desktop(server_->displayName().c_str());
    ASSERT_TRUE(desktop_);
  }
  // The window manager lists new clients a moment after they map.
  WindowId waitFind(const char* cls, const char* title) {
    for (int i = 0; i < 200; ++i) {
      if (WindowId w = findWindow(*desktop_, cls, title)) return w;
      desktop_->sleep(10);
    }
    return 0;
  }
  std::unique_ptr<XServer> server_;
  std::unique_ptr<Desktop> desktop_;
};

TEST_P(X11WindowsTest, FindsClientsByTitleAndClass) {
  XClient alpha(server_->displayName(), {.title = "alpha", .instance = "alf", .windowClass = "AlphaClass"});
  XClient beta(server_->displayName(),
               {.title = "béta ☃", .instance = "bet", .windowClass = "BetaClass", .x = 300});
  ASSERT_TRUE(alpha.waitMapped() && beta.waitMapped());
  EXPECT_EQ(waitFind("AlphaClass", "alpha"), alpha.id());
  EXPECT_EQ(waitFind("BetaClass", "béta ☃"), beta.id());
  EXPECT_EQ(waitFind(nullptr, "béta ☃"), beta.id());
  EXPECT_EQ(findWindow(*desktop_, "alf", nullptr), 0u) << "the instance part is not the class";
  EXPECT_EQ(desktop_->windowClass(beta.id()), "BetaClass");
  auto all = desktop_->topLevelWindows();
  EXPECT_EQ(std::count(all.begin(), all.end(), alpha.id()), 1);
}

TEST_P(X11WindowsTest, LatinOneWmNameReadsAsUtf8) {
  Display* display = XOpenDisplay(server_->displayName().c_str());
  ASSERT_NE(display, nullptr);
  Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
  XStoreName(display, w, "caf\xe9");
  XMapWindow(display, w);
  XSync(display, False);
  EXPECT_NE(waitFind(nullptr, "café"), 0u);
  EXPECT_EQ(desktop_->windowTitle(w), "café");
  XCloseDisplay(display);
}

TEST_P(X11WindowsTest, ActivationFocusesTheChosenWindow) {
  XClient a(server_->displayName(), {.title = "first", .x = 0});
  XClient b(server_->displayName(), {.title = "second", .x = 400});
  ASSERT_TRUE(a.waitMapped() && b.waitMapped());
  ASSERT_NE(waitFind(nullptr, "second"), 0u);
  for (XClient* c : {&a, &b, &a}) {
    EXPECT_TRUE(desktop_->activateWindow(c->id()));
    EXPECT_EQ(desktop_->activeWindow(), c->id());
    EXPECT_TRUE(c->waitForFocus());
  }
}

TEST_P(X11WindowsTest, VanishedWindowsNeverEndTheProcess) {
  auto gone = std::make_unique<XClient>(server_->displayName(), XClientOptions{.title = "gone"});
  ASSERT_TRUE(gone->waitMapped());
  WindowId id = gone->id();
  gone.reset();
  EXPECT_EQ(desktop_->windowTitle(id), "");
  EXPECT_EQ(desktop_->windowClass(id), "");
  EXPECT_FALSE(desktop_->activateWindow(id));
  EXPECT_FALSE(desktop_->activateWindow(0));

  // Windows come and go while we enumerate and read them.
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    Display* display = XOpenDisplay(server_->displayName().c_str());
    while (!stop) {
      Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
      XStoreName(display, w, "churn");
      XMapWindow(display, w);
      XDestroyWindow(display, w);
      XSync(display, False);
    }
    XCloseDisplay(display);
  });
  for (int i = 0; i < 300; ++i)
    for (WindowId w : desktop_->topLevelWindows()) desktop_->windowTitle(w), desktop_->windowClass(w);
  stop = true;
  churn.join();
}

// Stands for GTK's handler: it must see every error of its own connection
// and none of ours.
std::atomic<Display*> gForeignDisplay{nullptr};
std::atomic<int> gForeignErrors{0}, gStrayErrors{0};
int foreignHandler(Display* display, XErrorEvent*) {
  (display == gForeignDisplay.load() ? gForeignErrors : gStrayErrors).fetch_add(1);
  return 0;
}

TEST_P(X11WindowsTest, ErrorsOfOtherConnectionsReachTheirHandler) {
  Display* foreign = XOpenDisplay(server_->displayName().c_str());
  ASSERT_NE(foreign, nullptr);
  gForeignDisplay = foreign;
  XErrorHandler original = XSetErrorHandler(foreignHandler);
  XClient client(server_->displayName(), {.title = "victim"});
  ASSERT_TRUE(client.waitMapped());
  std::atomic<bool> stop{false};
  std::thread faults([&] {
    while (!stop) {
      XWindowAttributes attrs;
      XGetWindowAttributes(foreign, 0x1, &attrs);  // no such window: BadWindow
    }
  });
  for (int i = 0; i < 200; ++i) {
    desktop_->windowTitle(0x2);
    desktop_->activateWindow(0x3);
    desktop_->topLevelWindows();
  }
  stop = true;
  faults.join();
  EXPECT_GT(gForeignErrors.load(), 0);
  EXPECT_EQ(gStrayErrors.load(), 0);
  EXPECT_EQ(XSetErrorHandler(original), foreignHandler) << "the previous handler is back in place";
  XCloseDisplay(foreign);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11WindowsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Openbox" : "NoManager"; });

}  // namespace
}  // namespace mv
