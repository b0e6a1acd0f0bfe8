// A keyboard layout in the program's terms, as every backend reads its own
// (the X server's map, a compositor's XKB keymap): the virtual key of each
// keycode and back, how each character is typed, what NumLock each keypad
// key needs, and the keycodes free to bind. Keycodes are XKB's, evdev + 8.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/virtual_keys.h"

namespace mv {

// What a key press needs of NumLock to give its virtual key's symbol: the
// keypad's digits and decimal key need it on, its navigation level off.
enum class NumLockNeed : std::uint8_t { Any, On, Off };

class KeyLayout {
 public:
  virtual ~KeyLayout() = default;

  // Virtual key of a keycode, 0 for none.
  std::uint8_t vkForKeycode(unsigned keycode) const { return keycode < 256 ? keys_.vkOfKeycode[keycode] : 0; }
  // Keycode of a virtual key, 0 for none.
  unsigned keycodeForVk(std::uint8_t vk) const { return keys_.keycodeOfVk[vk]; }
  // Every keycode carrying the virtual key (both Shift keys for VK_SHIFT).
  std::vector<unsigned> keycodesForVk(std::uint8_t vk) const { return keys_.keycodesFor(vk); }
  NumLockNeed numLockFor(std::uint8_t vk) const { return numLockOfVk_[vk]; }
  // For a virtual key no key of the layout carries at its first level: the
  // keysym a spare keycode stands in with (F13, Break); 0 otherwise.
  Keysym spareSymForVk(std::uint8_t vk) const { return keys_.keycodeOfVk[vk] ? 0 : keysymOfVk(vk); }
  // How the layout types a character, if any key types it.
  std::optional<KeyStroke> strokeFor(char32_t ch) const { return strokes_.find(ch); }
  // Keycodes (up to 255) that carry no symbol, lowest first.
  const std::vector<unsigned>& spareKeycodes() const { return spare_; }

 protected:
  VirtualKeys keys_;
  std::array<NumLockNeed, 256> numLockOfVk_{};
  KeyStrokes strokes_;
  std::vector<unsigned> spare_;
};

// The real modifier bits that select a layout's levels.
struct ModifierMasks {
  std::uint32_t shift = 0, ctrl = 0, alt = 0, level3 = 0;
};
// Key-word bits (kKeyWord*) for a modifier mask; none when it needs a
// modifier a key word cannot express (Lock, NumLock).
std::optional<std::uint8_t> keyWordBits(std::uint32_t mask, const ModifierMasks& masks);

// Unicode code point of a keysym; 0 when it is no character (dead keys,
// function keys, keypad keys).
char32_t keysymToCodepoint(Keysym sym);
// The keysym that stands for a code point on a spare key; 0 for none.
Keysym codepointToKeysym(char32_t ch);

}  // namespace mv
