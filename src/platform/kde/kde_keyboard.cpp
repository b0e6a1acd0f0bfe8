// Fake-input keys: a keycode is its evdev code + 8.
#include "platform/kde/kde_keyboard.h"

#include "fake-input-client.h"
#include "platform/desktop.h"

namespace mv::kde {

// NumLock's own key toggles the lock, whoever asked for it.
void FakeKeyboard::sendKey(unsigned keycode, bool press) {
  if (keycode < 8) return;
  std::lock_guard lock(mutex_);
  if (press && keycode == layout_->keycodeForVk(VK_NUMLOCK)) numLock_ = !numLock_;
  org_kde_kwin_fake_input_keyboard_key(
      c_.fakeInput, keycode - 8, press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

bool FakeKeyboard::numLockOn() {
  std::lock_guard lock(mutex_);
  return numLock_;
}

void FakeKeyboard::lockNumLock(bool on) {
  const unsigned key = layout_->keycodeForVk(VK_NUMLOCK);
  if (numLockOn() == on || !key) return;
  sendKey(key, true);
  sendKey(key, false);
}

// Sent at once: KWin takes a burst of keys without losing any.
void FakeKeyboard::done() {
  Lock lock(mutex_);
  c_.flush(lock, "sending keys");
}

}  // namespace mv::kde
