// Builds the keymap with xkbcommon: levels become key-word modifier bits
// through the masks that select them, keycodes get virtual keys by their
// symbols or positions, as on X11.
#include "platform/wlroots/wlroots_keymap.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/desktop.h"

namespace mv::wlroots {

namespace {

struct SymVk {
  xkb_keysym_t sym;
  std::uint8_t vk;
};

// Keys named by their unshifted symbol; Break goes through a spare keycode
// when no key has it unshifted.
constexpr SymVk kNamedKeys[] = {
    {XKB_KEY_BackSpace, 0x08},    {XKB_KEY_Tab, 0x09},         {XKB_KEY_ISO_Left_Tab, 0x09},
    {XKB_KEY_Clear, 0x0C},        {XKB_KEY_Return, 0x0D},      {XKB_KEY_KP_Enter, 0x0D},
    {XKB_KEY_Shift_L, 0x10},      {XKB_KEY_Shift_R, 0x10},     {XKB_KEY_Control_L, 0x11},
    {XKB_KEY_Control_R, 0x11},    {XKB_KEY_Alt_L, 0x12},       {XKB_KEY_Alt_R, 0x12},
    {XKB_KEY_Meta_L, 0x12},       {XKB_KEY_Meta_R, 0x12},      {XKB_KEY_ISO_Level3_Shift, 0xA5},
    {XKB_KEY_Pause, 0x13},        {XKB_KEY_Break, 0x03},       {XKB_KEY_Caps_Lock, 0x14},
    {XKB_KEY_Escape, 0x1B},       {XKB_KEY_space, 0x20},       {XKB_KEY_Prior, 0x21},
    {XKB_KEY_Next, 0x22},         {XKB_KEY_End, 0x23},         {XKB_KEY_Home, 0x24},
    {XKB_KEY_Left, 0x25},         {XKB_KEY_Up, 0x26},          {XKB_KEY_Right, 0x27},
    {XKB_KEY_Down, 0x28},         {XKB_KEY_Select, 0x29},      {XKB_KEY_Execute, 0x2B},
    {XKB_KEY_Print, 0x2C},        {XKB_KEY_Insert, 0x2D},      {XKB_KEY_Delete, 0x2E},
    {XKB_KEY_Help, 0x2F},         {XKB_KEY_Super_L, 0x5B},     {XKB_KEY_Super_R, 0x5C},
    {XKB_KEY_Menu, 0x5D},         {XKB_KEY_KP_Multiply, 0x6A}, {XKB_KEY_KP_Add, 0x6B},
    {XKB_KEY_KP_Separator, 0x6C}, {XKB_KEY_KP_Subtract, 0x6D}, {XKB_KEY_KP_Divide, 0x6F},
    {XKB_KEY_Num_Lock, 0x90},     {XKB_KEY_Scroll_Lock, 0x91},
};

// Virtual keys that no key carries unshifted, found by a symbol at any level.
constexpr SymVk kSecondaryKeys[] = {
    {XKB_KEY_KP_Begin, 0x0C}, {XKB_KEY_Print, 0x2A},     {XKB_KEY_Shift_L, 0xA0},
    {XKB_KEY_Shift_R, 0xA1},  {XKB_KEY_Control_L, 0xA2}, {XKB_KEY_Control_R, 0xA3},
    {XKB_KEY_Alt_L, 0xA4},    {XKB_KEY_Alt_R, 0xA5},     {XKB_KEY_Alt_L, 0x12},
};

constexpr std::uint8_t kVkNumpad0 = 0x60, kVkNumpad9 = 0x69, kVkDecimal = 0x6E, kVkF1 = 0x70, kVkF24 = 0x87;

struct NameVk {
  const char* name;
  std::uint8_t vk;
};
// Punctuation keys by their XKB position, with the codes of a US layout.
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

using Levels = std::vector<xkb_keysym_t>;

xkb_keysym_t levelSym(const Levels& levels, std::size_t level) {
  return level < levels.size() ? levels[level] : XKB_KEY_NoSymbol;
}

bool hasSym(const Levels& levels, xkb_keysym_t sym) {
  for (xkb_keysym_t s : levels)
    if (s == sym) return true;
  return false;
}

std::uint8_t namedVk(const Levels& levels) {
  for (xkb_keysym_t s : levels) {
    if (s >= XKB_KEY_KP_0 && s <= XKB_KEY_KP_9)
      return static_cast<std::uint8_t>(kVkNumpad0 + (s - XKB_KEY_KP_0));
    if (s == XKB_KEY_KP_Decimal) return kVkDecimal;
  }
  xkb_keysym_t s0 = levelSym(levels, 0);
  if (s0 == XKB_KEY_KP_Delete) return kVkDecimal;
  if (s0 >= XKB_KEY_F1 && s0 <= XKB_KEY_F24) return static_cast<std::uint8_t>(kVkF1 + (s0 - XKB_KEY_F1));
  for (const SymVk& entry : kNamedKeys)
    if (entry.sym == s0) return entry.vk;
  return 0;
}

std::uint8_t letterVk(const Levels& levels) {
  xkb_keysym_t s0 = levelSym(levels, 0);
  if (s0 >= XKB_KEY_a && s0 <= XKB_KEY_z) return static_cast<std::uint8_t>(s0 - XKB_KEY_a + 'A');
  if (s0 >= XKB_KEY_A && s0 <= XKB_KEY_Z) return static_cast<std::uint8_t>(s0);
  return 0;
}

std::uint8_t digitVk(const Levels& levels) {
  for (std::size_t level = 0; level < 2; ++level) {
    xkb_keysym_t s = levelSym(levels, level);
    if (s >= XKB_KEY_0 && s <= XKB_KEY_9) return static_cast<std::uint8_t>(s);
  }
  return 0;
}

std::uint8_t oemVk(const char* name) {
  for (const NameVk& entry : kOemKeys)
    if (name && std::strcmp(entry.name, name) == 0) return entry.vk;
  return 0;
}

xkb_keysym_t keysymOfVk(std::uint8_t vk) {
  if (vk >= kVkNumpad0 && vk <= kVkNumpad9) return XKB_KEY_KP_0 + (vk - kVkNumpad0);
  if (vk == kVkDecimal) return XKB_KEY_KP_Decimal;
  if (vk >= kVkF1 && vk <= kVkF24) return XKB_KEY_F1 + (vk - kVkF1);
  for (const SymVk& entry : kNamedKeys)
    if (entry.vk == vk) return entry.sym;
  return XKB_KEY_NoSymbol;
}

int strokeCost(const KeyStroke& s) {
  return std::popcount(static_cast<unsigned>(s.modifiers)) * 2 + ((s.modifiers & kKeyWordLevel3) ? 1 : 0);
}

// The real modifiers a key sets while held (or locks, for a lock key).
xkb_mod_mask_t modsOfKey(xkb_keymap* keymap, unsigned keycode, bool locks) {
  if (!keycode) return 0;
  xkb_state* state = xkb_state_new(keymap);
  xkb_state_update_key(state, keycode, XKB_KEY_DOWN);
  if (locks) xkb_state_update_key(state, keycode, XKB_KEY_UP);
  xkb_mod_mask_t mask =
      xkb_state_serialize_mods(state, locks ? XKB_STATE_MODS_LOCKED : XKB_STATE_MODS_DEPRESSED);
  xkb_state_unref(state);
  return mask;
}

}  // namespace

char32_t keysymToCodepoint(xkb_keysym_t sym) {
  if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9) return 0;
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

xkb_keysym_t codepointToKeysym(char32_t ch) {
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
  if (ch < 0x20 || ch == 0x7F || ch > 0x10FFFF) return XKB_KEY_NoSymbol;
  return xkb_utf32_to_keysym(ch);
}

Keymap::Keymap(xkb_keymap* keymap) : keymap_(xkb_keymap_ref(keymap)) {
  std::vector<Levels> syms(256);
  const unsigned minKc = xkb_keymap_min_keycode(keymap_),
                 maxKc = std::min(xkb_keymap_max_keycode(keymap_), 255u);
  for (unsigned kc = std::max(minKc, 8u); kc <= maxKc; ++kc) {
    bool empty = true;
    if (xkb_keymap_num_layouts_for_key(keymap_, kc) > 0) {
      const unsigned levels = xkb_keymap_num_levels_for_key(keymap_, kc, 0);
      for (unsigned level = 0; level < levels; ++level) {
        const xkb_keysym_t* list = nullptr;
        int n = xkb_keymap_key_get_syms_by_level(keymap_, kc, 0, level, &list);
        syms[kc].push_back(n > 0 ? list[0] : XKB_KEY_NoSymbol);
        empty = empty && n <= 0;
      }
    }
    if (empty) {
      syms[kc].clear();
      spare_.push_back(kc);
    }
  }
  assignVirtualKeys(syms);
  const Masks masks = readMasks(syms);
  noteNumLockNeeds(syms);
  for (unsigned kc = 0; kc < 256; ++kc) {
    for (std::size_t level = 0; level < syms[kc].size(); ++level) {
      char32_t ch = keysymToCodepoint(syms[kc][level]);
      if (!ch) continue;
      xkb_mod_mask_t found[16];
      std::size_t n = xkb_keymap_key_get_mods_for_level(keymap_, kc, 0, static_cast<xkb_level_index_t>(level),
                                                        found, std::size(found));
      std::optional<std::uint8_t> best;
      for (std::size_t i = 0; i < n; ++i) {
        auto bits = keyWordBits(found[i], masks);
        if (bits && (!best || std::popcount(*bits) < std::popcount(*best))) best = bits;
      }
      if (best) noteStroke(ch, KeyStroke{kc, *best});
    }
  }
}

Keymap::~Keymap() { xkb_keymap_unref(keymap_); }

Keymap::Masks Keymap::readMasks(const std::vector<Levels>& syms) {
  Masks masks;
  auto keyOf = [&](xkb_keysym_t sym) -> unsigned {
    for (unsigned kc = 0; kc < 256; ++kc)
      if (levelSym(syms[kc], 0) == sym) return kc;
    return 0;
  };
  auto modIndex = [&](const char* name) -> xkb_mod_mask_t {
    xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name);
    return index == XKB_MOD_INVALID ? 0 : (1u << index);
  };
  masks.shift = modIndex(XKB_MOD_NAME_SHIFT);
  masks.ctrl = modIndex(XKB_MOD_NAME_CTRL);
  masks.alt = modsOfKey(keymap_, keyOf(XKB_KEY_Alt_L), false);
  if (!masks.alt) masks.alt = modIndex(XKB_MOD_NAME_ALT);
  masks.level3 = modsOfKey(keymap_, keyOf(XKB_KEY_ISO_Level3_Shift), false);
  numLockMask_ = modsOfKey(keymap_, keyOf(XKB_KEY_Num_Lock), true);
  return masks;
}

// Key-word bits for a modifier mask; none when it needs a modifier a key
// word cannot express (Lock, NumLock).
std::optional<std::uint8_t> Keymap::keyWordBits(xkb_mod_mask_t mask, const Masks& masks) const {
  std::uint8_t bits = 0;
  if (masks.shift && (mask & masks.shift)) bits |= kKeyWordShift, mask &= ~masks.shift;
  if (masks.ctrl && (mask & masks.ctrl)) bits |= kKeyWordCtrl, mask &= ~masks.ctrl;
  if (masks.alt && (mask & masks.alt) == masks.alt) bits |= kKeyWordAlt, mask &= ~masks.alt;
  if (masks.level3 && (mask & masks.level3) == masks.level3) bits |= kKeyWordLevel3, mask &= ~masks.level3;
  if (mask != 0) return std::nullopt;
  return bits;
}

void Keymap::assignVirtualKeys(const std::vector<Levels>& syms) {
  std::array<bool, 256> taken{};
  for (unsigned kc = 0; kc < 256; ++kc) {
    if (syms[kc].empty()) continue;
    vkOfKeycode_[kc] = namedVk(syms[kc]);
    taken[vkOfKeycode_[kc]] = true;
  }
  auto pass = [&](auto vkOf) {
    for (unsigned kc = 0; kc < 256; ++kc) {
      if (syms[kc].empty() || vkOfKeycode_[kc]) continue;
      std::uint8_t vk = vkOf(kc);
      if (vk && !taken[vk]) vkOfKeycode_[kc] = vk, taken[vk] = true;
    }
  };
  pass([&](unsigned kc) { return letterVk(syms[kc]); });
  pass([&](unsigned kc) { return digitVk(syms[kc]); });
  pass([&](unsigned kc) { return oemVk(xkb_keymap_key_get_name(keymap_, kc)); });
  std::size_t nextFree = 0;
  pass([&](unsigned) -> std::uint8_t {
    while (nextFree < std::size(kFreeVks) && taken[kFreeVks[nextFree]]) ++nextFree;
    return nextFree < std::size(kFreeVks) ? kFreeVks[nextFree] : 0;
  });
  for (unsigned kc = 255; kc > 0; --kc)
    if (vkOfKeycode_[kc]) keycodeOfVk_[vkOfKeycode_[kc]] = kc;
  // AltGr is best pressed where the user has it, so recordings match.
  for (unsigned kc = 0; kc < 256; ++kc) {
    const char* name = vkOfKeycode_[kc] == 0xA5 ? xkb_keymap_key_get_name(keymap_, kc) : nullptr;
    if (name && std::strcmp(name, "RALT") == 0) keycodeOfVk_[0xA5] = kc;
  }
  for (const SymVk& entry : kSecondaryKeys) {
    if (keycodeOfVk_[entry.vk]) continue;
    for (unsigned kc = 0; kc < 256 && !keycodeOfVk_[entry.vk]; ++kc)
      if (hasSym(syms[kc], entry.sym)) keycodeOfVk_[entry.vk] = kc;
  }
}

// The keypad's numbers want the level NumLock selects, Clear its first.
void Keymap::noteNumLockNeeds(const std::vector<Levels>& syms) {
  if (!numLockMask_) return;
  for (unsigned vk = 0; vk < 256; ++vk) {
    unsigned kc = keycodeOfVk_[vk];
    if (!kc || syms[kc].empty()) continue;
    for (std::size_t level = 1; level < syms[kc].size(); ++level) {
      xkb_mod_mask_t found[16];
      std::size_t n = xkb_keymap_key_get_mods_for_level(keymap_, kc, 0, static_cast<xkb_level_index_t>(level),
                                                        found, std::size(found));
      bool byNumLock = false;
      for (std::size_t i = 0; i < n; ++i) byNumLock = byNumLock || found[i] == numLockMask_;
      if (!byNumLock || syms[kc][level] == syms[kc][0]) continue;
      bool number = (vk >= kVkNumpad0 && vk <= kVkNumpad9) || vk == kVkDecimal;
      numLockOfVk_[vk] = number ? NumLockNeed::On : NumLockNeed::Off;
    }
  }
}

xkb_keysym_t Keymap::spareSymForVk(std::uint8_t vk) const {
  return keycodeOfVk_[vk] ? XKB_KEY_NoSymbol : keysymOfVk(vk);
}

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

// xkbcommon writes its sections in a fixed form: names go at the end of
// xkb_keycodes, keys at the end of xkb_symbols, each section closing with
// a line "};".
std::string Keymap::extendedText(const std::map<unsigned, xkb_keysym_t>& bindings) const {
  char* raw = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!raw) return {};
  std::string text(raw);
  std::free(raw);
  if (bindings.empty()) return text;
  std::string names, keys;
  for (auto [kc, sym] : bindings) {
    const char* existing = xkb_keymap_key_get_name(keymap_, kc);
    std::string name = existing ? existing : "MV" + std::to_string(kc);
    if (!existing) names += "\t<" + name + "> = " + std::to_string(kc) + ";\n";
    char symName[64];
    if (xkb_keysym_get_name(sym, symName, sizeof symName) <= 0) continue;
    keys += "\tkey <" + name + "> { [ " + symName + " ] };\n";
  }
  auto insertAtEnd = [&](const char* section, const std::string& lines) {
    std::size_t start = text.find(section);
    std::size_t end = start == std::string::npos ? start : text.find("\n};", start);
    if (end != std::string::npos) text.insert(end + 1, lines);
  };
  insertAtEnd("xkb_keycodes", names);
  insertAtEnd("xkb_symbols", keys);
  return text;
}

}  // namespace mv::wlroots
