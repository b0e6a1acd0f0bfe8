// Builds the keymap from XKB: levels become key-word modifier bits through
// the key types, keycodes get virtual keys by their symbols or positions.
#include "platform/x11/x11_keymap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <bit>
#include <cstring>
#include <string_view>

#include "platform/desktop.h"
#include "platform/virtual_keys.h"

namespace mv::x11 {

namespace {

constexpr KeySym kExtendedSyms[] = {XK_Up,       XK_Down,      XK_Left,      XK_Right,  XK_Home,
                                    XK_End,      XK_Prior,     XK_Next,      XK_Insert, XK_Delete,
                                    XK_KP_Enter, XK_KP_Divide, XK_Control_R, XK_Alt_R,  XK_ISO_Level3_Shift};

using Levels = std::vector<KeySym>;

KeySym levelSym(const Levels& levels, std::size_t level) {
  return level < levels.size() ? levels[level] : NoSymbol;
}

template <std::size_t N>
bool contains(const KeySym (&list)[N], KeySym sym) {
  for (KeySym s : list)
    if (s == sym) return true;
  return false;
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

std::optional<std::uint8_t> levelModifiers(const XkbKeyTypeRec& type, int level, const ModMasks& masks) {
  if (level == 0) return 0;
  std::optional<std::uint8_t> best;
  for (int i = 0; i < type.map_count; ++i) {
    const XkbKTMapEntryRec& entry = type.map[i];
    if (!entry.active || entry.level != level) continue;
    auto bits = keyWordBits(entry.mods.mask, {ShiftMask, ControlMask, masks.alt, masks.level3});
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

}  // namespace

std::shared_ptr<const Keymap> Keymap::load(Display* display,
                                           const std::vector<std::pair<unsigned, KeySym>>& ownBindings) {
  auto keymap = std::make_shared<Keymap>();
  if (!keymap->read(display, ownBindings)) return nullptr;
  return keymap;
}

bool Keymap::read(Display* display, const std::vector<std::pair<unsigned, KeySym>>& ownBindings) {
  XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (!xkb) return false;
  XkbGetNames(display, XkbKeyNamesMask, xkb);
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
      if (mods) strokes_.note(ch, KeyStroke{kc, *mods}, keys_.vkOfKeycode[kc]);
    }
  }
  XkbFreeNames(xkb, XkbKeyNamesMask, True);
  XkbFreeKeyboard(xkb, 0, True);
  return true;
}

void Keymap::assignVirtualKeys(const std::vector<Levels>& syms,
                               const std::vector<std::array<char, 4>>& names) {
  std::vector<KeyLevels> levels(syms.size());
  for (unsigned kc = 0; kc < syms.size() && kc < 256; ++kc) {
    levels[kc].assign(syms[kc].begin(), syms[kc].end());
    if (syms[kc].empty()) continue;
    KeySym s0 = levelSym(syms[kc], 0);
    extended_[kc] = contains(kExtendedSyms, s0);
    alt_[kc] = s0 == XK_Alt_L || s0 == XK_Alt_R || s0 == XK_Meta_L || s0 == XK_Meta_R;
    ctrl_[kc] = s0 == XK_Control_L || s0 == XK_Control_R;
  }
  keys_ = mv::assignVirtualKeys(levels, [&names](unsigned kc) {
    return kc < names.size() ? std::string(names[kc].data(), strnlen(names[kc].data(), 4)) : std::string();
  });
}

// A key whose NumLock level differs from its first: the keypad's numbers
// want that level, everything else (Clear on the 5) the first.
void Keymap::noteNumLockNeeds(XkbDescPtr xkb, const std::vector<Levels>& syms) {
  for (unsigned vk = 0; vk < 256; ++vk) {
    unsigned kc = keys_.keycodeOfVk[vk];
    if (!kc || syms[kc].empty()) continue;
    int level = numLockLevel(*XkbKeyKeyType(xkb, kc, 0), numLockMask_);
    if (level <= 0 || levelSym(syms[kc], static_cast<std::size_t>(level)) == levelSym(syms[kc], 0)) continue;
    bool number = (vk >= kVkNumpad0 && vk <= kVkNumpad9) || vk == kVkDecimal;
    numLockOfVk_[vk] = number ? NumLockNeed::On : NumLockNeed::Off;
  }
}

}  // namespace mv::x11
