// The spare keycodes the X11 desktop types through: keycodes with no symbol
// of the layout, each lent to one keysym at a time for a character the
// layout cannot type (or a virtual key no key carries).
#pragma once

#include <X11/X.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/x11/x11_keymap.h"

typedef struct _XDisplay Display;  // as Xlib declares it

namespace mv::x11 {

// A held one (a virtual key pressed and not yet released) is never lent away.
struct SpareKey {
  unsigned keycode = 0;
  KeySym bound = NoSymbol;
  std::uint32_t lastUse = 0;
  bool held = false;
};

class SpareKeys {
 public:
  // Clients read a changed map lazily, when they decode the key, and a busy
  // client may decode it long after we pressed it: a spare key keeps its
  // keysym for a generous while before it is lent to another one, and there
  // are many of them.
  static constexpr std::uint32_t kSettleMs = 1000;
  static constexpr std::uint32_t kReleaseMs = 2000;
  static constexpr std::size_t kMaxKeys = 64;
  // A client that has just read the map for the previous key may not be
  // listening for changes yet: a moment passes before the map changes.
  static constexpr std::uint32_t kBindSettleMs = 20;

  // Our bindings, for the keymap to count as the layout's own.
  std::vector<std::pair<unsigned, KeySym>> bindings() const;
  // After the keymap was read again: a new layout wipes our bindings, so
  // only what the server still has is kept.
  void reload(const Keymap& keymap);
  // Whether every keycode from `first` on, `count` of them, is a spare.
  bool cover(unsigned first, unsigned count) const;
  SpareKey* at(unsigned keycode);
  bool empty() const { return spares_.empty(); }
  void releaseAllHeld();

  // What typing `sym` needs: the keycode bound to it, or a spare to bind
  // now, or a wait before the spare idle longest may be lent anew.
  struct Choice {
    unsigned keycode = 0;        // bound already
    SpareKey* toBind = nullptr;  // bind this one to `sym`, then use it
    std::uint32_t waitMs = 0;    // wait, read the server, and ask again
  };
  // Nothing at all when every spare is held. `lastKeyMs`: when the server
  // took the last key.
  Choice choose(KeySym sym, std::uint32_t nowMs, std::uint32_t lastKeyMs);
  // False (and the spare unbound) when the server refused the binding.
  bool bind(Display* display, SpareKey& spare, KeySym sym);
  // Unbinds spares idle for kReleaseMs (all bound ones when `all`).
  void releaseIdle(Display* display, std::uint32_t nowMs, bool all);

 private:
  std::vector<SpareKey> spares_;
};

}  // namespace mv::x11
