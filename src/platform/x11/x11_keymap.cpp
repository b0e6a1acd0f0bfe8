// Builds the keymap from XKB: levels become key-word modifier bits through
// the key types, keycodes get virtual keys by their symbols or positions.
#include "platform/x11/x11_keymap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <bit>
#include <cstring>
#include <string_view>

#include "platform/desktop.h"

namespace mv::x11 {

namespace {

struct SymVk {
  KeySym sym;
  std::uint8_t vk;
};

// Keys named by their unshifted symbol. A Cancel key is not Break: Break
// is sent through a spare keycode when no key has it unshifted.
constexpr SymVk kNamedKeys[] = {
    {XK_BackSpace, 0x08},    {XK_Tab, 0x09},         {XK_ISO_Left_Tab, 0x09},
    {XK_Clear, 0x0C},        {XK_Return, 0x0D},      {XK_KP_Enter, 0x0D},
    {XK_Shift_L, 0x10},      {XK_Shift_R, 0x10},     {XK_Control_L, 0x11},
    {XK_Control_R, 0x11},    {XK_Alt_L, 0x12},       {XK_Alt_R, 0x12},
    {XK_Meta_L, 0x12},       {XK_Meta_R, 0x12},      {XK_ISO_Level3_Shift, 0xA5},
    {XK_Pause, 0x13},        {XK_Break, 0x03},       {XK_Caps_Lock, 0x14},
    {XK_Escape, 0x1B},       {XK_space, 0x20},       {XK_Prior, 0x21},
    {XK_Next, 0x22},         {XK_End, 0x23},         {XK_Home, 0x24},
    {XK_Left, 0x25},         {XK_Up, 0x26},          {XK_Right, 0x27},
    {XK_Down, 0x28},         {XK_Select, 0x29},      {XK_Execute, 0x2B},
    {XK_Print, 0x2C},        {XK_Insert, 0x2D},      {XK_Delete, 0x2E},
    {XK_Help, 0x2F},         {XK_Super_L, 0x5B},     {XK_Super_R, 0x5C},
    {XK_Menu, 0x5D},         {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C}, {XK_KP_Subtract, 0x6D}, {XK_KP_Divide, 0x6F},
    {XK_Num_Lock, 0x90},     {XK_Scroll_Lock, 0x91},
};

// Virtual keys that no key carries unshifted, found by a symbol at any level.
// The keypad's 5 is Clear without NumLock; X has one Print for Print Screen
// and the old Print key. Break is Pause with Ctrl: a spare key sends it.
constexpr SymVk kSecondaryKeys[] = {
    {XK_KP_Begin, 0x0C},  {XK_Print, 0x2A}, {XK_Shift_L, 0xA0}, {XK_Shift_R, 0xA1}, {XK_Control_L, 0xA2},
    {XK_Control_R, 0xA3}, {XK_Alt_L, 0xA4}, {XK_Alt_R, 0xA5},   {XK_Alt_L, 0x12},
};

constexpr std::uint8_t kVkNumpad0 = 0x60, kVkNumpad9 = 0x69, kVkDecimal = 0x6E, kVkF1 = 0x70, kVkF24 = 0x87;

// Punctuation keys by their XKB position, with the codes of a US layout.
struct NameVk {
  const char* name;
  std::uint8_t vk;
};
constexpr NameVk kOemKeys[] = {
    {"AC10", 0xBA}, {"AE12", 0xBB}, {"AB08", 0xBC}, {"AE11", 0xBD}, {"AB09", 0xBE}, {"AB10", 0xBF},
    {"TLDE", 0xC0}, {"AD11", 0xDB}, {"BKSL", 0xDC}, {"AD12", 0xDD}, {"AC11", 0xDE}, {"LSGT", 0xE2},
};

// Codes Windows leaves unassigned, handed to keys nothing else names.
constexpr std::uint8_t kFreeVks[] = {
    0x07, 0x0A, 0x0B, 0x0E, 0x0F, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x88, 0x89, 0x8A, 0x8B,
    0x8C, 0x8D, 0x8E, 0x8F, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D,
    0x9E, 0x9F, 0xB8, 0xB9, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC,
    0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE0, 0xE3,
    0xE4, 0xE6, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,
};

constexpr KeySym kExtendedSyms[] = {XK_Up,       XK_Down,      XK_Left,      XK_Right,  XK_Home,
                                    XK_End,      XK_Prior,     XK_Next,      XK_Insert, XK_Delete,
                                    XK_KP_Enter, XK_KP_Divide, XK_Control_R, XK_Alt_R,  XK_ISO_Level3_Shift};

using Levels = std::vector<KeySym>;

KeySym levelSym(const Levels& levels, std::size_t level) {
  return level < levels.size() ? levels[level] : NoSymbol;
}

bool hasSym(const Levels& levels, KeySym sym) {
  for (KeySym s : levels)
    if (s == sym) return true;
  return false;
}

template <std::size_t N>
bool contains(const KeySym (&list)[N], KeySym sym) {
  for (KeySym s : list)
    if (s == sym) return true;
  return false;
}

std::uint8_t namedVk(const Levels& levels) {
  for (std::size_t level = 0; level < levels.size(); ++level) {
    KeySym s = levels[level];
    if (s >= XK_KP_0 && s <= XK_KP_9) return static_cast<std::uint8_t>(0x60 + (s - XK_KP_0));
    if (s == XK_KP_Decimal) return kVkDecimal;
  }
  KeySym s0 = levelSym(levels, 0);
  // The keypad's decimal key, whatever separator its number level has.
  if (s0 == XK_KP_Delete) return kVkDecimal;
  if (s0 >= XK_F1 && s0 <= XK_F24) return static_cast<std::uint8_t>(kVkF1 + (s0 - XK_F1));
  for (const SymVk& entry : kNamedKeys)
    if (entry.sym == s0) return entry.vk;
  return 0;
}

std::uint8_t letterVk(const Levels& levels) {
  KeySym s0 = levelSym(levels, 0);
  if (s0 >= XK_a && s0 <= XK_z) return static_cast<std::uint8_t>(s0 - XK_a + 'A');
  if (s0 >= XK_A && s0 <= XK_Z) return static_cast<std::uint8_t>(s0);
  return 0;
}

std::uint8_t digitVk(const Levels& levels) {
  for (std::size_t level = 0; level < 2; ++level) {
    KeySym s = levelSym(levels, level);
    if (s >= XK_0 && s <= XK_9) return static_cast<std::uint8_t>(s);
  }
  return 0;
}

std::uint8_t oemVk(const std::array<char, 4>& name) {
  for (const NameVk& entry : kOemKeys)
    if (std::strncmp(entry.name, name.data(), 4) == 0) return entry.vk;
  return 0;
}

// Real modifier masks of the Alt and AltGr keys, from the modifier map.
struct ModMasks {
  unsigned alt = 0;
  unsigned level3 = 0;
  unsigned numLock = 0;
};

ModMasks modifierMasks(Display* display, const std::vector<Levels>& syms) {
  ModMasks masks;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return masks;
  for (int mod = 0; mod < 8; ++mod) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      unsigned keycode = map->modifiermap[mod * map->max_keypermod + i];
      if (keycode == 0 || keycode >= syms.size()) continue;
      KeySym s0 = levelSym(syms[keycode], 0);
      if (s0 == XK_ISO_Level3_Shift) masks.level3 |= 1u << mod;
      if (s0 == XK_Alt_L || s0 == XK_Alt_R) masks.alt |= 1u << mod;
      if (s0 == XK_Num_Lock) masks.numLock |= 1u << mod;
    }
  }
  XFreeModifiermap(map);
  return masks;
}

// Key-word bits for a modifier mask; none when the mask needs a modifier a
// key word cannot express (Lock, NumLock).
std::optional<std::uint8_t> keyWordBits(unsigned mask, const ModMasks& masks) {
  std::uint8_t bits = 0;
  if (mask & ShiftMask) bits |= kKeyWordShift, mask &= ~ShiftMask;
  if (mask & ControlMask) bits |= kKeyWordCtrl, mask &= ~ControlMask;
  if (masks.alt && (mask & masks.alt) == masks.alt) bits |= kKeyWordAlt, mask &= ~masks.alt;
  if (masks.level3 && (mask & masks.level3) == masks.level3) bits |= kKeyWordLevel3, mask &= ~masks.level3;
  if (mask != 0) return std::nullopt;
  return bits;
}

std::optional<std::uint8_t> levelModifiers(const XkbKeyTypeRec& type, int level, const ModMasks& masks) {
  if (level == 0) return 0;
  std::optional<std::uint8_t> best;
  for (int i = 0; i < type.map_count; ++i) {
    const XkbKTMapEntryRec& entry = type.map[i];
    if (!entry.active || entry.level != level) continue;
    auto bits = keyWordBits(entry.mods.mask, masks);
    if (bits && (!best || std::popcount(*bits) < std::popcount(*best))) best = bits;
  }
  return best;
}

// The level NumLock alone selects on a key of this type, 0 for none.
int numLockLevel(const XkbKeyTypeRec& type, unsigned numLockMask) {
  for (int i = 0; i < type.map_count; ++i) {
    const XkbKTMapEntryRec& entry = type.map[i];
    if (entry.active && numLockMask && entry.mods.mask == numLockMask) return entry.level;
  }
  return 0;
}

// The keysym a virtual key stands for, for a key the layout lacks.
KeySym keysymOfVk(std::uint8_t vk) {
  if (vk >= kVkNumpad0 && vk <= kVkNumpad9) return XK_KP_0 + (vk - kVkNumpad0);
  if (vk == kVkDecimal) return XK_KP_Decimal;
  if (vk >= kVkF1 && vk <= kVkF24) return XK_F1 + (vk - kVkF1);
  for (const SymVk& entry : kNamedKeys)
    if (entry.vk == vk) return entry.sym;
  return NoSymbol;
}

int strokeCost(const KeyStroke& s) {
  return std::popcount(static_cast<unsigned>(s.modifiers)) * 2 + ((s.modifiers & kKeyWordLevel3) ? 1 : 0);
}

}  // namespace

char32_t keysymToCodepoint(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<char32_t>(sym);
  if (sym >= 0x01000020 && sym <= 0x0110FFFF) return static_cast<char32_t>(sym - 0x01000000);
  switch (sym) {
    case XK_EuroSign:
      return 0x20AC;
    case XK_Return:
      return U'\r';
    case XK_Tab:
      return U'\t';
    case XK_BackSpace:
      return U'\b';
    case XK_Escape:
      return 0x1B;
    default:
      return 0;
  }
}

KeySym codepointToKeysym(char32_t ch) {
  if ((ch >= 0x20 && ch <= 0x7E) || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  if (ch == 0x20AC) return XK_EuroSign;
  if (ch >= 0x100 && ch <= 0x10FFFF) return 0x01000000 | ch;
  switch (ch) {
    case U'\r':
    case U'\n':
      return XK_Return;
    case U'\t':
      return XK_Tab;
    case U'\b':
      return XK_BackSpace;
    case 0x1B:
      return XK_Escape;
    default:
      return NoSymbol;
  }
}

bool Keymap::load(Display* display, const std::vector<std::pair<unsigned, KeySym>>& ownBindings) {
  *this = Keymap{};
  XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (!xkb) return false;
  XkbGetNames(display, XkbKeyNamesMask, xkb);
  minKeycode_ = xkb->min_key_code;
  std::vector<Levels> syms(256);
  std::vector<std::array<char, 4>> names(256, std::array<char, 4>{});
  for (unsigned kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
    KeySym own = NoSymbol;
    for (auto [keycode, sym] : ownBindings)
      if (keycode == kc) own = sym;
    bool empty = true, onlyOwn = own != NoSymbol;
    for (int i = 0; i < XkbKeyNumSyms(xkb, kc); ++i) {
      KeySym s = XkbKeySymsPtr(xkb, kc)[i];
      empty = empty && s == NoSymbol;
      onlyOwn = onlyOwn && (s == NoSymbol || s == own);
    }
    if (empty || onlyOwn) {
      spare_.push_back(kc);
      spareBinding_[kc] = empty ? NoSymbol : own;
      continue;
    }
    if (xkb->names && xkb->names->keys) std::memcpy(names[kc].data(), xkb->names->keys[kc].name, 4);
    if (XkbKeyNumGroups(xkb, kc) == 0) continue;
    int width = XkbKeyGroupWidth(xkb, kc, 0);
    for (int level = 0; level < width; ++level) syms[kc].push_back(XkbKeySymEntry(xkb, kc, level, 0));
  }
  assignVirtualKeys(syms, names);
  ModMasks masks = modifierMasks(display, syms);
  numLockMask_ = masks.numLock;
  noteNumLockNeeds(xkb, syms);
  for (unsigned kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
    if (syms[kc].empty()) continue;
    const XkbKeyTypeRec& type = *XkbKeyKeyType(xkb, kc, 0);
    for (std::size_t level = 0; level < syms[kc].size(); ++level) {
      char32_t ch = keysymToCodepoint(syms[kc][level]);
      auto mods = ch ? levelModifiers(type, static_cast<int>(level), masks) : std::nullopt;
      if (mods) noteStroke(ch, KeyStroke{kc, *mods});
    }
  }
  XkbFreeNames(xkb, XkbKeyNamesMask, True);
  XkbFreeKeyboard(xkb, 0, True);
  return true;
}

void Keymap::assignVirtualKeys(const std::vector<Levels>& syms,
                               const std::vector<std::array<char, 4>>& names) {
  std::array<bool, 256> taken{};
  for (unsigned kc = 0; kc < 256; ++kc) {
    if (syms[kc].empty()) continue;
    vkOfKeycode_[kc] = namedVk(syms[kc]);
    taken[vkOfKeycode_[kc]] = true;
    KeySym s0 = levelSym(syms[kc], 0);
    extended_[kc] = contains(kExtendedSyms, s0);
    alt_[kc] = s0 == XK_Alt_L || s0 == XK_Alt_R || s0 == XK_Meta_L || s0 == XK_Meta_R;
    ctrl_[kc] = s0 == XK_Control_L || s0 == XK_Control_R;
  }
  // Letters first, then digits, then US punctuation positions, then the rest.
  auto pass = [&](auto vkOf) {
    for (unsigned kc = 0; kc < 256; ++kc) {
      if (syms[kc].empty() || vkOfKeycode_[kc]) continue;
      std::uint8_t vk = vkOf(kc);
      if (vk && !taken[vk]) vkOfKeycode_[kc] = vk, taken[vk] = true;
    }
  };
  pass([&](unsigned kc) { return letterVk(syms[kc]); });
  pass([&](unsigned kc) { return digitVk(syms[kc]); });
  pass([&](unsigned kc) { return oemVk(names[kc]); });
  std::size_t nextFree = 0;
  pass([&](unsigned) -> std::uint8_t {
    while (nextFree < std::size(kFreeVks) && taken[kFreeVks[nextFree]]) ++nextFree;
    return nextFree < std::size(kFreeVks) ? kFreeVks[nextFree] : 0;
  });
  for (unsigned kc = 255; kc > 0; --kc)
    if (vkOfKeycode_[kc]) keycodeOfVk_[vkOfKeycode_[kc]] = kc;
  // AltGr is best pressed where the user has it, so recordings match.
  for (unsigned kc = 0; kc < 256; ++kc)
    if (vkOfKeycode_[kc] == 0xA5 && std::strncmp(names[kc].data(), "RALT", 4) == 0) keycodeOfVk_[0xA5] = kc;
  for (const SymVk& entry : kSecondaryKeys) {
    if (keycodeOfVk_[entry.vk]) continue;
    for (unsigned kc = 0; kc < 256 && !keycodeOfVk_[entry.vk]; ++kc)
      if (hasSym(syms[kc], entry.sym)) keycodeOfVk_[entry.vk] = kc;
  }
}

// A key whose NumLock level differs from its first: the keypad's numbers
// want that level, everything else (Clear on the 5) the first.
void Keymap::noteNumLockNeeds(XkbDescPtr xkb, const std::vector<Levels>& syms) {
  for (unsigned vk = 0; vk < 256; ++vk) {
    unsigned kc = keycodeOfVk_[vk];
    if (!kc || syms[kc].empty()) continue;
    int level = numLockLevel(*XkbKeyKeyType(xkb, kc, 0), numLockMask_);
    if (level <= 0 || levelSym(syms[kc], static_cast<std::size_t>(level)) == levelSym(syms[kc], 0)) continue;
    bool number = (vk >= kVkNumpad0 && vk <= kVkNumpad9) || vk == kVkDecimal;
    numLockOfVk_[vk] = number ? NumLockNeed::On : NumLockNeed::Off;
  }
}

KeySym Keymap::spareSymForVk(std::uint8_t vk) const { return keycodeOfVk_[vk] ? NoSymbol : keysymOfVk(vk); }

void Keymap::noteStroke(char32_t ch, KeyStroke stroke) {
  auto it = strokes_.find(ch);
  if (it == strokes_.end() || strokeCost(stroke) < strokeCost(it->second)) strokes_[ch] = stroke;
}

std::optional<KeyStroke> Keymap::strokeFor(char32_t ch) const {
  auto it = strokes_.find(ch);
  if (it == strokes_.end()) return std::nullopt;
  return it->second;
}

std::vector<unsigned> Keymap::keycodesForVk(std::uint8_t vk) const {
  std::vector<unsigned> keycodes;
  for (unsigned kc = 0; kc < 256; ++kc)
    if (vkOfKeycode_[kc] == vk || (keycodeOfVk_[vk] == kc && kc)) keycodes.push_back(kc);
  return keycodes;
}

}  // namespace mv::x11
