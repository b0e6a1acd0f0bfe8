// Releasing held input on a real X server, checked by an independent client
// that reads the server's keymap and pointer buttons.
#include <gtest/gtest.h>

// Xlib only after gtest: its macros (None, Bool) clash with gtest names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

#include "support/input_events.h"
#include "x11_desktop_fixture.h"

namespace mv {
namespace {

// A client of its own: what the server says is down, whoever pressed it.
class Observer {
 public:
  explicit Observer(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {}
  ~Observer() {
    if (display_) XCloseDisplay(display_);
  }
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  bool ok() const { return display_ != nullptr; }
  std::vector<unsigned> keycodesDown() {
    char keys[32];
    XQueryKeymap(display_, keys);
    std::vector<unsigned> down;
    for (unsigned kc = 0; kc < 256; ++kc)
      if (keys[kc / 8] & (1 << (kc % 8))) down.push_back(kc);
    return down;
  }
  unsigned buttonMask() {
    Window root, child;
    int x, y, wx, wy;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
    return mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
  }
  unsigned keycodeOf(KeySym sym) { return XKeysymToKeycode(display_, sym); }
  // Input of another client: the user's own hands.
  void holdKey(unsigned keycode, bool down) {
    XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

class X11ReleaseTest : public testing::X11DesktopFixture {};

TEST_F(X11ReleaseTest, EverythingTheDesktopHoldsIsReleasedAndNothingElse) {
  Observer observer(server_->displayName());
  ASSERT_TRUE(observer.ok());
  auto client = focusedClient();
  const unsigned userKey = observer.keycodeOf(XK_Control_R);
  observer.holdKey(userKey, true);

  desktop_->keyEvent(VK_SHIFT, desktop_->mapVirtualKey(VK_SHIFT), 0);
  desktop_->keyEvent('Q', desktop_->mapVirtualKey('Q'), 0);
  desktop_->keyEvent(0x7C, 0, 0);  // F13: no key of its own, held on a spare keycode
  desktop_->keyEvent('W', desktop_->mapVirtualKey('W'), 0);
  desktop_->keyEvent('W', desktop_->mapVirtualKey('W'), KEYEVENTF_KEYUP);
  desktop_->mouseButton(MouseButton::Left, true);
  desktop_->mouseButton(MouseButton::Right, true);
  desktop_->mouseButton(MouseButton::Right, false);
  desktop_->injectEvent(testing::keyInput(InputKind::KeyDown, 'Z', desktop_->mapVirtualKey('Z')));
  desktop_->injectEvent(testing::buttonInput(InputKind::ButtonDown, MouseButton::Middle, 20, 30));
  EXPECT_TRUE(desktop_->typeCharacter(U'ř'));  // a spare, pressed and released

  EXPECT_EQ(observer.keycodesDown().size(), 5u);  // Shift, Q, F13, Z and the user's Ctrl
  EXPECT_EQ(observer.buttonMask(), unsigned{Button1Mask | Button2Mask});
  desktop_->releaseHeldInput();
  EXPECT_EQ(observer.keycodesDown(), std::vector<unsigned>{userKey});
  EXPECT_EQ(observer.buttonMask(), 0u);
  EXPECT_FALSE(desktop_->isKeyDown(VK_SHIFT));
  EXPECT_FALSE(desktop_->isKeyDown(0x7C));
  observer.holdKey(userKey, false);

  // Once released, a key is not released again; the spare is free for new text.
  desktop_->keyEvent(VK_SHIFT, desktop_->mapVirtualKey(VK_SHIFT), 0);
  desktop_->keyEvent(VK_SHIFT, desktop_->mapVirtualKey(VK_SHIFT), KEYEVENTF_KEYUP);
  desktop_->releaseHeldInput();
  EXPECT_TRUE(observer.keycodesDown().empty());
  client->clear();
  EXPECT_TRUE(desktop_->typeCharacter(U'ő'));
  EXPECT_EQ(client->waitForText(2), "ő");
}

}  // namespace
}  // namespace mv
