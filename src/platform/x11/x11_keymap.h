// The live X keyboard map in the program's terms: a virtual key for every
// keycode, the keycode of every virtual key, the key word that types a
// character, and the keycodes that carry no symbol (spares for typing).
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/key_layout.h"

namespace mv::x11 {

class Keymap : public KeyLayout {
 public:
  // Reads group 1 of the display's map at every level. A keycode that
  // still carries one of our own temporary bindings counts as spare.
  // Null without XKB.
  static std::shared_ptr<const Keymap> load(Display* display,
                                            const std::vector<std::pair<unsigned, KeySym>>& ownBindings = {});

  // The real modifier NumLock locks, 0 when no key locks it.
  unsigned numLockMask() const { return numLockMask_; }
  // The keys Windows marks extended: the navigation block, keypad Enter
  // and Divide, right Ctrl and right Alt (or AltGr).
  bool isExtended(unsigned keycode) const { return keycode < 256 && extended_[keycode]; }
  bool isAlt(unsigned keycode) const { return keycode < 256 && alt_[keycode]; }
  bool isCtrl(unsigned keycode) const { return keycode < 256 && ctrl_[keycode]; }
  // The binding a spare keycode still carries, NoSymbol when it is empty.
  KeySym spareBinding(unsigned keycode) const { return keycode < 256 ? spareBinding_[keycode] : NoSymbol; }

 private:
  bool read(Display* display, const std::vector<std::pair<unsigned, KeySym>>& ownBindings);
  void assignVirtualKeys(const std::vector<std::vector<KeySym>>& syms,
                         const std::vector<std::array<char, 4>>& names);
  void noteNumLockNeeds(XkbDescPtr xkb, const std::vector<std::vector<KeySym>>& syms);

  unsigned numLockMask_ = 0;
  std::array<bool, 256> extended_{};
  std::array<bool, 256> alt_{};
  std::array<bool, 256> ctrl_{};
  std::array<KeySym, 256> spareBinding_{};
};

}  // namespace mv::x11
