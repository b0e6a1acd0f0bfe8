// The keyboard every desktop types with, written once: virtual keys, key
// words and characters become key presses on the desktop's own layout, over
// the small KeyOutput each backend implements (how its desktop is reached).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/desktop.h"
#include "platform/key_layout.h"

namespace mv {

// What a backend offers the keyboard. The keyboard calls it under a lock of
// its own, one call at a time; a backend guards what it shares with its
// other parts itself.
class KeyOutput {
 public:
  virtual ~KeyOutput() = default;

  // The layout keys are typed on now; a backend whose layout can change
  // under it (the X server's) picks the change up here.
  virtual std::shared_ptr<const KeyLayout> layout() = 0;
  // Presses or releases a keycode (evdev code + 8). Leaves when the backend
  // says (done()).
  virtual void sendKey(unsigned keycode, bool press) = 0;
  // NumLock's locked state, and locking or unlocking it.
  virtual bool numLockOn() = 0;
  virtual void lockNumLock(bool on) = 0;
  // Keycodes held down now by anyone; none where the desktop shows a client
  // no key state but its own.
  virtual std::optional<std::bitset<256>> keysDown() { return std::nullopt; }
  // The keycode bound to `sym`, binding a spare keycode (never one in
  // `held`) when none is; 0 when the backend binds none.
  virtual unsigned spareKeycode(Keysym /*sym*/, const std::bitset<256>& /*held*/) { return 0; }
  // Presses or releases a keysym the desktop itself finds a key for; false
  // when it cannot.
  virtual bool sendKeysym(Keysym /*sym*/, bool /*press*/) { return false; }
  // Whether a character the layout lacks can be typed by its keysym all the
  // same (a spare keycode, or the desktop's own placing).
  virtual bool canTypeKeysym(Keysym sym) = 0;
  // One operation's keys are sent: the backend passes them on now or within
  // its own short batch time.
  virtual void done() {}
};

class Keyboard {
 public:
  // `log` notes every key event sent; `clock` is the desktop's tickCount.
  Keyboard(KeyOutput& output, InjectedInputLog& log, std::function<std::uint32_t()> clock);

  // The Desktop operations of the same names.
  void keyEvent(std::uint8_t vk, std::uint8_t scan, bool press);
  std::uint8_t mapVirtualKey(std::uint8_t vk);
  std::uint16_t vkKeyScan(unsigned char ch);
  bool typeCharacter(char32_t ch);
  bool canTypeCharacter(char32_t ch);
  bool isKeyDown(std::uint8_t vk);
  bool isNumLockOn();
  // A recorded key event: the physical key of its evdev code, else its
  // virtual key's.
  void injectKey(const InputEvent& event);
  // Releases every key this keyboard pressed and has not released.
  void releaseHeld();

 private:
  void send(unsigned keycode, bool press);
  void sendWithNumLock(unsigned keycode, bool press, NumLockNeed need);
  void pressStroke(const KeyLayout& layout, const KeyStroke& stroke);
  bool keyDown(const KeyLayout& layout, const std::bitset<256>& down, std::uint8_t vk) const;

  KeyOutput& output_;
  InjectedInputLog& log_;
  std::function<std::uint32_t()> clock_;
  std::mutex mutex_;
  // The keycode a virtual key was pressed on: a new layout may have moved
  // the key before the release comes.
  std::array<unsigned, 256> downOn_{};
  // The spare keycode a virtual key without a key of its own is down on.
  std::array<unsigned, 256> spareOfVk_{};
  // Keycodes pressed and not released: the desktop keeps them pressed
  // after we are gone.
  std::bitset<256> held_;
};

}  // namespace mv
