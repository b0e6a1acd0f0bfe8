// Pressing and releasing keys with scan codes and extended flags, holding the
// modifiers of a key word, the key delays and the NumLock toggle.
#include <algorithm>

#include "sendkeys/send_keys.h"

namespace mv {

namespace {

// NumLock's key, as its evdev code (KEY_NUMLOCK).
constexpr std::uint8_t kNumLockEvdevCode = 69;

// Modifier bits of a key word's high byte and the keys that hold them, in
// press and release order.
struct ModifierKey {
  std::uint8_t bit;
  std::uint8_t vk;
};
constexpr ModifierKey kWordModifiers[] = {{kKeyWordShift, VK_SHIFT},
                                          {kKeyWordCtrl, VK_CONTROL},
                                          {kKeyWordAlt, VK_MENU},
                                          {kKeyWordLevel3, VK_RMENU}};

}  // namespace

CSendKeys::CSendKeys(Desktop& desktop) : desktop_(desktop) {}

void CSendKeys::pump() {
  if (pumpKeyMessages && messagePump_ && !messagePump_()) interrupted_ = true;
}

void CSendKeys::KeyboardEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
  desktop_.keyEvent(vk, scan, flags);
  pump();
}

bool CSendKeys::BitSet(std::uint8_t bits, unsigned mask) { return (bits & mask) != 0; }

void CSendKeys::SendKeyUp(std::uint8_t vk) { KeyboardEvent(vk, desktop_.mapVirtualKey(vk), KEYEVENTF_KEYUP); }

void CSendKeys::CarryDelay() {
  if (nextDelayMs != 0)
    desktop_.sleep(static_cast<std::uint32_t>(nextDelayMs));
  else if (defaultDelayMs != 0)
    desktop_.sleep(static_cast<std::uint32_t>(defaultDelayMs));
  nextDelayMs = 0;
}

// NumLock toggles with a press and release of its own, whatever the caller
// asked about the release, and never pumps.
void CSendKeys::SendKeyDown(std::uint8_t vk, std::uint16_t count, bool withRelease, bool delayed) {
  if (vk == VK_NUMLOCK) {
    for (unsigned i = 0; i < count; ++i) {
      if (delayed) CarryDelay();
      desktop_.keyEvent(VK_NUMLOCK, kNumLockEvdevCode, 0);
      desktop_.keyEvent(VK_NUMLOCK, kNumLockEvdevCode, KEYEVENTF_KEYUP);
    }
    return;
  }
  const std::uint8_t scan = desktop_.mapVirtualKey(vk);
  for (unsigned i = 0; i < count && !interrupted_; ++i) {
    if (delayed) CarryDelay();
    KeyboardEvent(vk, scan, 0);
    if (withRelease) KeyboardEvent(vk, scan, KEYEVENTF_KEYUP);
  }
}

// A modifier that "+", "^" or "%" already holds is neither pressed again nor
// released here: releasing it would drop it for the rest of an open group.
void CSendKeys::SendKey(std::uint16_t word, std::uint16_t count, bool withRelease) {
  const std::uint8_t held =
      (shiftHeld ? kKeyWordShift : 0) | (ctrlHeld ? kKeyWordCtrl : 0) | (altHeld ? kKeyWordAlt : 0);
  const auto modifiers = static_cast<std::uint8_t>((word >> 8) & ~held);
  for (const ModifierKey& m : kWordModifiers)
    if (BitSet(modifiers, m.bit)) SendKeyDown(m.vk, 1, false, false);
  SendKeyDown(static_cast<std::uint8_t>(word & 0xFF), count, withRelease, true);
  for (const ModifierKey& m : kWordModifiers)
    if (BitSet(modifiers, m.bit)) SendKeyUp(m.vk);
}

void CSendKeys::PopUpShiftKeys() {
  if (groupOpen) return;
  releaseHeldModifiers();
}

void CSendKeys::releaseHeldModifiers() {
  if (shiftHeld) SendKeyUp(VK_SHIFT);
  if (ctrlHeld) SendKeyUp(VK_CONTROL);
  if (altHeld) SendKeyUp(VK_MENU);
  if (winHeld) SendKeyUp(VK_LWIN);
  shiftHeld = ctrlHeld = altHeld = winHeld = false;
}

void CSendKeys::sendModifier(std::uint8_t vk, bool& held) {
  held = true;
  SendKeyDown(vk, 1, false, false);
}

// A character that cannot be typed leaves the delays to the next key.
bool CSendKeys::typeCodePoint(char32_t ch) {
  if (!desktop_.canTypeCharacter(ch)) {
    if (characterSkipped_) characterSkipped_(ch);
    return false;
  }
  CarryDelay();
  const bool typed = desktop_.typeCharacter(ch);
  if (typed) pump();
  return typed;
}

}  // namespace mv
