// Fake-input keys: a keycode is its evdev code + 8.
#include "platform/kde/kde_keyboard.h"

#include <thread>

#include "fake-input-client.h"
#include "platform/desktop.h"

namespace mv::kde {

// A keyboard_key request's size on the wire.
constexpr std::size_t kKeyBytes = 16;
// KWin hands each key on to the focused client at once and drops a client
// whose socket stays full; a GTK entry, which speaks text-input with KWin
// for every key, reads about 2,500 key events a second on a busy two-core
// machine. A burst is held to this pace, far above a typist's: faster, a
// few thousand keys lost the entry its connection one time in three.
constexpr double kKeysPerMs = 2;
// A pause this long ends a burst.
constexpr auto kBurstGap = std::chrono::milliseconds(50);

// NumLock's own key toggles the lock, whoever asked for it.
void FakeKeyboard::sendKey(unsigned keycode, bool press) {
  if (keycode < 8) return;
  std::lock_guard lock(mutex_);
  if (press && keycode == layout_->keycodeForVk(VK_NUMLOCK)) numLock_ = !numLock_;
  org_kde_kwin_fake_input_keyboard_key(
      c_.fakeInput, keycode - 8, press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  batches_.queued(kKeyBytes);
  const auto now = std::chrono::steady_clock::now();
  if (now - lastKey_ > kBurstGap) burstStart_ = now, burstKeys_ = 0;
  lastKey_ = now;
  ++burstKeys_;
}

// Sent within the batch, then held back while the burst is ahead of its pace.
void FakeKeyboard::done() {
  batches_.done();
  std::chrono::steady_clock::time_point due;
  {
    std::lock_guard lock(mutex_);
    due = burstStart_ +
          std::chrono::microseconds(static_cast<long>(static_cast<double>(burstKeys_) * 1000 / kKeysPerMs));
  }
  std::this_thread::sleep_until(due);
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

}  // namespace mv::kde
