// How keys reach KWin: evdev codes through org_kde_kwin_fake_input, which
// KWin types on its own active layout. No keymap can be uploaded and no
// keysym sent, so a character that layout lacks cannot be typed. Keys leave
// in short batches (wayland/key_batches.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/kde/kde_connection.h"
#include "platform/keyboard.h"
#include "platform/wayland/key_batches.h"
#include "platform/xkb_layout.h"

namespace mv::kde {

class FakeKeyboard : public KeyOutput {
 public:
  // `mutex` guards the connection, shared with the desktop's other parts.
  FakeKeyboard(Connection& c, std::mutex& mutex, std::shared_ptr<XkbLayout> layout)
      : c_(c), mutex_(mutex), layout_(std::move(layout)), batches_(c, mutex) {}

  // Sends what a batch holds now: before any wait for the compositor.
  // Under the connection's mutex.
  void sendPending() { batches_.sendPending(); }

  std::shared_ptr<const KeyLayout> layout() override { return layout_; }
  void sendKey(unsigned keycode, bool press) override;
  // KWin shows a client that has no focus no lock state: NumLock is taken
  // to be off at start, and toggled by its key from then on.
  bool numLockOn() override;
  void lockNumLock(bool on) override;
  bool canTypeKeysym(Keysym) override { return false; }
  void done() override;

 private:
  Connection& c_;
  std::mutex& mutex_;
  const std::shared_ptr<XkbLayout> layout_;
  bool numLock_ = false;
  // The pace of a burst: when it began and how many key events it sent.
  std::chrono::steady_clock::time_point burstStart_;
  std::chrono::steady_clock::time_point lastKey_;
  std::size_t burstKeys_ = 0;
  wayland::KeyBatches batches_;
};

}  // namespace mv::kde
