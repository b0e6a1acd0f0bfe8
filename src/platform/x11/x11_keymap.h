// The live X keyboard map in the program's terms: a virtual key for every
// keycode, the keycode of every virtual key, the key word that types a
// character, and the keycodes that carry no symbol (spares for typing).
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/virtual_keys.h"

namespace mv::x11 {

// What a key press needs of NumLock to give the virtual key's symbol: the
// keypad's digits and decimal key need it on, its navigation level off.
enum class NumLockNeed : std::uint8_t { Any, On, Off };

// Unicode code point of a keysym; 0 when it is no character (dead keys,
// function keys, keypad keys).
char32_t keysymToCodepoint(KeySym sym);
// The keysym that stands for a code point on a spare key.
KeySym codepointToKeysym(char32_t ch);

class Keymap {
 public:
  // Reads group 1 of the display's map at every level. A keycode that
  // still carries one of our own temporary bindings counts as spare.
  // False without XKB.
  bool load(Display* display, const std::vector<std::pair<unsigned, KeySym>>& ownBindings = {});

  // Virtual key of a keycode, 0 for none.
  std::uint8_t vkForKeycode(unsigned keycode) const { return keycode < 256 ? keys_.vkOfKeycode[keycode] : 0; }
  // Keycode of a virtual key, 0 for none.
  unsigned keycodeForVk(std::uint8_t vk) const { return keys_.keycodeOfVk[vk]; }
  NumLockNeed numLockFor(std::uint8_t vk) const { return numLockOfVk_[vk]; }
  // The real modifier NumLock locks, 0 when no key locks it.
  unsigned numLockMask() const { return numLockMask_; }
  // For a virtual key no key of the layout carries at its first level: the
  // keysym a spare keycode is bound to for it (F13, Break); NoSymbol when
  // it has a key or stands for no symbol.
  KeySym spareSymForVk(std::uint8_t vk) const;
  // Every keycode carrying the virtual key (both Shift keys for VK_SHIFT).
  std::vector<unsigned> keycodesForVk(std::uint8_t vk) const { return keys_.keycodesFor(vk); }
  // The keys Windows marks extended: the navigation block, keypad Enter
  // and Divide, right Ctrl and right Alt (or AltGr).
  bool isExtended(unsigned keycode) const { return keycode < 256 && extended_[keycode]; }
  bool isAlt(unsigned keycode) const { return keycode < 256 && alt_[keycode]; }
  bool isCtrl(unsigned keycode) const { return keycode < 256 && ctrl_[keycode]; }

  // How the layout types a character, if any key types it.
  std::optional<KeyStroke> strokeFor(char32_t ch) const { return strokes_.find(ch); }
  // Keycodes with no symbol (or only our binding), lowest first.
  const std::vector<unsigned>& spareKeycodes() const { return spare_; }
  // The binding a spare keycode still carries, NoSymbol when it is empty.
  KeySym spareBinding(unsigned keycode) const { return keycode < 256 ? spareBinding_[keycode] : NoSymbol; }

 private:
  void assignVirtualKeys(const std::vector<std::vector<KeySym>>& syms,
                         const std::vector<std::array<char, 4>>& names);
  void noteNumLockNeeds(XkbDescPtr xkb, const std::vector<std::vector<KeySym>>& syms);

  VirtualKeys keys_;
  std::array<NumLockNeed, 256> numLockOfVk_{};
  unsigned numLockMask_ = 0;
  std::array<bool, 256> extended_{};
  std::array<bool, 256> alt_{};
  std::array<bool, 256> ctrl_{};
  std::array<KeySym, 256> spareBinding_{};
  KeyStrokes strokes_;
  std::vector<unsigned> spare_;
  unsigned minKeycode_ = 8;
};

}  // namespace mv::x11
