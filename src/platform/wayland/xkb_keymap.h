// An XKB keymap in the program's terms, as the X11 backend reads the X
// server's: a virtual key for every keycode, the keycode of every virtual
// key, the key word that types a character, and the keycodes with no
// symbol (spares that an extended copy of the keymap binds to characters).
// Every Wayland backend reads its compositor's keymap through it.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/virtual_keys.h"

namespace mv::wayland {

// What a key press needs of NumLock to give the virtual key's symbol.
enum class NumLockNeed : std::uint8_t { Any, On, Off };

// Unicode code point of a keysym; 0 for no character (dead, keypad and
// function keys).
char32_t keysymToCodepoint(xkb_keysym_t sym);
// The keysym a spare key carries for a code point; XKB_KEY_NoSymbol if none.
xkb_keysym_t codepointToKeysym(char32_t ch);

class Keymap {
 public:
  // Reads layout 1 of `keymap` at every level (takes its own reference).
  explicit Keymap(xkb_keymap* keymap);
  ~Keymap();
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;

  xkb_keymap* xkb() const { return keymap_; }

  std::uint8_t vkForKeycode(unsigned keycode) const { return keycode < 256 ? keys_.vkOfKeycode[keycode] : 0; }
  unsigned keycodeForVk(std::uint8_t vk) const { return keys_.keycodeOfVk[vk]; }
  NumLockNeed numLockFor(std::uint8_t vk) const { return numLockOfVk_[vk]; }
  // Every keycode carrying the virtual key (both Shift keys for VK_SHIFT).
  std::vector<unsigned> keycodesForVk(std::uint8_t vk) const { return keys_.keycodesFor(vk); }
  // For a virtual key no key carries at its first level: the keysym a spare
  // keycode stands in with (F13, Break); NoSymbol otherwise.
  xkb_keysym_t spareSymForVk(std::uint8_t vk) const;

  // Real modifier masks the keys of the layout set.
  xkb_mod_mask_t numLockMask() const { return numLockMask_; }

  std::optional<KeyStroke> strokeFor(char32_t ch) const { return strokes_.find(ch); }
  // Keycodes (up to 255) that carry no symbol, lowest first.
  const std::vector<unsigned>& spareKeycodes() const { return spare_; }

  // The keymap's text with spare keycodes bound to keysyms, one level each.
  std::string extendedText(const std::map<unsigned, xkb_keysym_t>& bindings) const;

 private:
  struct Masks {
    xkb_mod_mask_t shift = 0, ctrl = 0, alt = 0, level3 = 0;
  };
  void assignVirtualKeys(const std::vector<std::vector<xkb_keysym_t>>& syms);
  Masks readMasks(const std::vector<std::vector<xkb_keysym_t>>& syms);
  std::optional<std::uint8_t> keyWordBits(xkb_mod_mask_t mask, const Masks& masks) const;
  void noteNumLockNeeds(const std::vector<std::vector<xkb_keysym_t>>& syms);

  xkb_keymap* keymap_;
  VirtualKeys keys_;
  std::array<NumLockNeed, 256> numLockOfVk_{};
  xkb_mod_mask_t numLockMask_ = 0;
  KeyStrokes strokes_;
  std::vector<unsigned> spare_;
};

}  // namespace mv::wayland
