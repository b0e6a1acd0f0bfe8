// Lending spare keycodes: the one idle longest goes first, and only once
// clients are done decoding its old symbol.
#include "platform/x11/x11_spare_keys.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/x11/x11_error_trap.h"

namespace mv::x11 {

std::vector<std::pair<unsigned, KeySym>> SpareKeys::bindings() const {
  std::vector<std::pair<unsigned, KeySym>> own;
  for (const SpareKey& s : spares_)
    if (s.bound != NoSymbol) own.emplace_back(s.keycode, s.bound);
  return own;
}

void SpareKeys::reload(const Keymap& keymap) {
  std::vector<SpareKey> kept;
  const auto& free = keymap.spareKeycodes();
  for (auto it = free.rbegin(); it != free.rend() && kept.size() < kMaxKeys; ++it) {
    SpareKey key{*it, keymap.spareBinding(*it), 0, false};
    for (const SpareKey& s : spares_) {
      if (s.keycode == *it && s.bound == key.bound) key.lastUse = s.lastUse;
      if (s.keycode == *it) key.held = s.held;
    }
    kept.push_back(key);
  }
  spares_ = std::move(kept);
}

bool SpareKeys::cover(unsigned first, unsigned count) const {
  for (unsigned kc = first; kc < first + count; ++kc) {
    bool spare = false;
    for (const SpareKey& s : spares_) spare = spare || s.keycode == kc;
    if (!spare) return false;
  }
  return true;
}

SpareKey* SpareKeys::at(unsigned keycode) {
  for (SpareKey& s : spares_)
    if (s.keycode == keycode) return &s;
  return nullptr;
}

void SpareKeys::releaseAllHeld() {
  for (SpareKey& spare : spares_) spare.held = false;
}

SpareKeys::Choice SpareKeys::choose(KeySym sym, std::uint32_t nowMs, std::uint32_t lastKeyMs) {
  SpareKey* oldest = nullptr;
  for (SpareKey& s : spares_) {
    if (s.bound == sym) return {s.keycode, nullptr, 0};
    if (s.held) continue;
    if (!oldest || (oldest->bound != NoSymbol && (s.bound == NoSymbol || s.lastUse < oldest->lastUse)))
      oldest = &s;
  }
  if (!oldest) return {};
  std::uint32_t waitMs = 0;
  if (oldest->bound != NoSymbol && nowMs - oldest->lastUse < kSettleMs)
    waitMs = kSettleMs - (nowMs - oldest->lastUse);
  if (nowMs - lastKeyMs < kBindSettleMs) waitMs = std::max(waitMs, kBindSettleMs - (nowMs - lastKeyMs));
  if (waitMs) return {0, nullptr, waitMs};
  return {0, oldest, 0};
}

bool SpareKeys::bind(Display* display, SpareKey& spare, KeySym sym) {
  KeySym syms[2] = {sym, sym};
  ErrorTrap trap(display);
  XChangeKeyboardMapping(display, static_cast<int>(spare.keycode), 2, syms, 1);
  spare.bound = trap.failed() ? NoSymbol : sym;
  return spare.bound == sym;
}

void SpareKeys::releaseIdle(Display* display, std::uint32_t nowMs, bool all) {
  for (SpareKey& s : spares_) {
    if (s.bound == NoSymbol || (!all && (s.held || nowMs - s.lastUse < kReleaseMs))) continue;
    bind(display, s, NoSymbol);
  }
}

}  // namespace mv::x11
