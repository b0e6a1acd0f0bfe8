// What every layout shares: key-word bits from modifier masks, and one
// mapping between characters and keysyms (xkbcommon's, with the control
// characters a keyboard types by their named keys).
#include "platform/key_layout.h"

#include <xkbcommon/xkbcommon.h>

#include "platform/desktop.h"

namespace mv {

std::optional<std::uint8_t> keyWordBits(std::uint32_t mask, const ModifierMasks& masks) {
  std::uint8_t bits = 0;
  if (masks.shift && (mask & masks.shift)) bits |= kKeyWordShift, mask &= ~masks.shift;
  if (masks.ctrl && (mask & masks.ctrl)) bits |= kKeyWordCtrl, mask &= ~masks.ctrl;
  if (masks.alt && (mask & masks.alt) == masks.alt) bits |= kKeyWordAlt, mask &= ~masks.alt;
  if (masks.level3 && (mask & masks.level3) == masks.level3) bits |= kKeyWordLevel3, mask &= ~masks.level3;
  if (mask != 0) return std::nullopt;
  return bits;
}

char32_t keysymToCodepoint(Keysym sym) {
  if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal) return 0;
  switch (sym) {
    case XKB_KEY_Return:
      return U'\r';
    case XKB_KEY_Tab:
      return U'\t';
    case XKB_KEY_BackSpace:
      return U'\b';
    case XKB_KEY_Escape:
      return 0x1B;
    default:
      break;
  }
  char32_t ch = xkb_keysym_to_utf32(sym);
  return ch >= 0x20 && ch != 0x7F ? ch : 0;
}

Keysym codepointToKeysym(char32_t ch) {
  switch (ch) {
    case U'\r':
    case U'\n':
      return XKB_KEY_Return;
    case U'\t':
      return XKB_KEY_Tab;
    case U'\b':
      return XKB_KEY_BackSpace;
    case 0x1B:
      return XKB_KEY_Escape;
    default:
      break;
  }
  // Control characters (C0 and C1) and surrogates stand for no key.
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || (ch >= 0xD800 && ch < 0xE000) || ch > 0x10FFFF)
    return XKB_KEY_NoSymbol;
  return xkb_utf32_to_keysym(ch);
}

}  // namespace mv
