// How keys reach a wlroots compositor: one zwp_virtual_keyboard_v1 for the
// desktop's life, carrying the seat's keymap extended with spare keycodes
// bound to the keysyms the layout lacks; keys leave in short batches
// (wayland/key_batches.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/keyboard.h"
#include "platform/wayland/key_batches.h"
#include "platform/wlroots/wlroots_connection.h"
#include "platform/xkb_layout.h"

struct zwp_virtual_keyboard_v1;
struct xkb_state;

namespace mv::wlroots {

class VirtualKeyboard : public KeyOutput {
 public:
  // `mutex` guards the connection, shared with the desktop's other parts.
  VirtualKeyboard(Connection& c, std::mutex& mutex, std::shared_ptr<XkbLayout> layout);
  ~VirtualKeyboard() override;
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  // Sends what a batch holds now: before any wait for the compositor.
  // Under the connection's mutex.
  void sendPending() { batches_.sendPending(); }

  std::shared_ptr<const KeyLayout> layout() override { return layout_; }
  void sendKey(unsigned keycode, bool press) override;
  // NumLock is ours: a Wayland client sees no other state of it.
  bool numLockOn() override;
  void lockNumLock(bool on) override;
  unsigned spareKeycode(Keysym sym, const std::bitset<256>& held) override;
  bool canTypeKeysym(Keysym) override { return !layout_->spareKeycodes().empty(); }
  void done() override { batches_.done(); }

 private:
  void uploadKeymap();
  void sendModifiers(bool force = false);

  Connection& c_;
  std::mutex& mutex_;
  const std::shared_ptr<XkbLayout> layout_;
  xkb_state* state_;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  // Spare keycodes bound to keysyms in the uploaded keymap, and when each
  // was last typed.
  std::map<unsigned, Keysym> bindings_;
  std::map<unsigned, std::uint32_t> lastUse_;
  std::array<std::uint32_t, 4> sentMods_{};
  bool modsSent_ = false;
  wayland::KeyBatches batches_;
};

}  // namespace mv::wlroots
