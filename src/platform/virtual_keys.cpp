// Virtual keys by symbol and position: one table for every XKB keymap.
#include "platform/virtual_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/desktop.h"

namespace mv {

namespace {

struct SymVk {
  Keysym sym;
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

Keysym levelSym(const KeyLevels& levels, std::size_t level) {
  return level < levels.size() ? levels[level] : 0u;
}

bool hasSym(const KeyLevels& levels, Keysym sym) {
  for (Keysym s : levels)
    if (s == sym) return true;
  return false;
}

std::uint8_t namedVk(const KeyLevels& levels) {
  for (Keysym s : levels) {
    if (s >= XKB_KEY_KP_0 && s <= XKB_KEY_KP_9)
      return static_cast<std::uint8_t>(kVkNumpad0 + (s - XKB_KEY_KP_0));
    if (s == XKB_KEY_KP_Decimal) return kVkDecimal;
  }
  Keysym s0 = levelSym(levels, 0);
  if (s0 == XKB_KEY_KP_Delete) return kVkDecimal;
  if (s0 >= XKB_KEY_F1 && s0 <= XKB_KEY_F24) return static_cast<std::uint8_t>(kVkF1 + (s0 - XKB_KEY_F1));
  for (const SymVk& entry : kNamedKeys)
    if (entry.sym == s0) return entry.vk;
  return 0;
}

std::uint8_t letterVk(const KeyLevels& levels) {
  Keysym s0 = levelSym(levels, 0);
  if (s0 >= XKB_KEY_a && s0 <= XKB_KEY_z) return static_cast<std::uint8_t>(s0 - XKB_KEY_a + 'A');
  if (s0 >= XKB_KEY_A && s0 <= XKB_KEY_Z) return static_cast<std::uint8_t>(s0);
  return 0;
}

std::uint8_t digitVk(const KeyLevels& levels) {
  for (std::size_t level = 0; level < 2; ++level) {
    Keysym s = levelSym(levels, level);
    if (s >= XKB_KEY_0 && s <= XKB_KEY_9) return static_cast<std::uint8_t>(s);
  }
  return 0;
}

std::uint8_t oemVk(const char* name) {
  for (const NameVk& entry : kOemKeys)
    if (name && std::strcmp(entry.name, name) == 0) return entry.vk;
  return 0;
}

}  // namespace

Keysym keysymOfVk(std::uint8_t vk) {
  if (vk >= kVkNumpad0 && vk <= kVkNumpad9) return XKB_KEY_KP_0 + (vk - kVkNumpad0);
  if (vk == kVkDecimal) return XKB_KEY_KP_Decimal;
  if (vk >= kVkF1 && vk <= kVkF24) return XKB_KEY_F1 + (vk - kVkF1);
  for (const SymVk& entry : kNamedKeys)
    if (entry.vk == vk) return entry.sym;
  return 0u;
}

VirtualKeys assignVirtualKeys(const std::vector<KeyLevels>& syms,
                              const std::function<std::string(unsigned)>& keyName) {
  VirtualKeys keys;
  std::array<bool, 256> taken{};
  const unsigned count = static_cast<unsigned>(std::min<std::size_t>(syms.size(), 256));
  for (unsigned kc = 0; kc < count; ++kc) {
    if (syms[kc].empty()) continue;
    keys.vkOfKeycode[kc] = namedVk(syms[kc]);
    taken[keys.vkOfKeycode[kc]] = true;
  }
  // Letters first, then digits, then US punctuation positions, then the rest.
  auto pass = [&](auto vkOf) {
    for (unsigned kc = 0; kc < count; ++kc) {
      if (syms[kc].empty() || keys.vkOfKeycode[kc]) continue;
      std::uint8_t vk = vkOf(kc);
      if (vk && !taken[vk]) keys.vkOfKeycode[kc] = vk, taken[vk] = true;
    }
  };
  pass([&](unsigned kc) { return letterVk(syms[kc]); });
  pass([&](unsigned kc) { return digitVk(syms[kc]); });
  pass([&](unsigned kc) { return oemVk(keyName(kc).c_str()); });
  std::size_t nextFree = 0;
  pass([&](unsigned) -> std::uint8_t {
    while (nextFree < std::size(kFreeVks) && taken[kFreeVks[nextFree]]) ++nextFree;
    return nextFree < std::size(kFreeVks) ? kFreeVks[nextFree] : 0;
  });
  for (unsigned kc = 255; kc > 0; --kc)
    if (keys.vkOfKeycode[kc]) keys.keycodeOfVk[keys.vkOfKeycode[kc]] = kc;
  // AltGr is best pressed where the user has it, so recordings match.
  for (unsigned kc = 0; kc < count; ++kc)
    if (keys.vkOfKeycode[kc] == 0xA5 && keyName(kc) == "RALT") keys.keycodeOfVk[0xA5] = kc;
  for (const SymVk& entry : kSecondaryKeys) {
    if (keys.keycodeOfVk[entry.vk]) continue;
    for (unsigned kc = 0; kc < count && !keys.keycodeOfVk[entry.vk]; ++kc)
      if (hasSym(syms[kc], entry.sym)) keys.keycodeOfVk[entry.vk] = kc;
  }
  return keys;
}

std::vector<unsigned> VirtualKeys::keycodesFor(std::uint8_t vk) const {
  std::vector<unsigned> keycodes;
  for (unsigned kc = 0; kc < 256; ++kc)
    if (vkOfKeycode[kc] == vk || (keycodeOfVk[vk] == kc && kc)) keycodes.push_back(kc);
  return keycodes;
}

namespace {

bool isLeftOverVk(std::uint8_t vk) {
  return std::find(std::begin(kFreeVks), std::end(kFreeVks), vk) != std::end(kFreeVks);
}

int strokeCost(const KeyStroke& s, std::uint8_t vk) {
  return std::popcount(static_cast<unsigned>(s.modifiers)) * 2 + ((s.modifiers & kKeyWordLevel3) ? 1 : 0) +
         (isLeftOverVk(vk) ? 16 : 0);
}

}  // namespace

void KeyStrokes::note(char32_t ch, KeyStroke stroke, std::uint8_t vk) {
  auto it = strokes_.find(ch);
  if (it == strokes_.end() || strokeCost(stroke, vk) < costs_[ch]) {
    strokes_[ch] = stroke;
    costs_[ch] = strokeCost(stroke, vk);
  }
}

std::optional<KeyStroke> KeyStrokes::find(char32_t ch) const {
  auto it = strokes_.find(ch);
  if (it == strokes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace mv
