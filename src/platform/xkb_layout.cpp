// Builds the layout with xkbcommon: levels become key-word modifier bits
// through the masks that select them, keycodes get virtual keys by their
// symbols or positions, as on X11.
#include "platform/xkb_layout.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/desktop.h"
#include "platform/virtual_keys.h"

namespace mv {

namespace {

using Levels = std::vector<xkb_keysym_t>;

xkb_keysym_t levelSym(const Levels& levels, std::size_t level) {
  return level < levels.size() ? levels[level] : XKB_KEY_NoSymbol;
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

XkbLayout::XkbLayout(xkb_keymap* keymap, xkb_layout_index_t group)
    : keymap_(xkb_keymap_ref(keymap)), group_(group) {
  std::vector<Levels> syms(256);
  const unsigned minKc = xkb_keymap_min_keycode(keymap_),
                 maxKc = std::min(xkb_keymap_max_keycode(keymap_), 255u);
  for (unsigned kc = std::max(minKc, 8u); kc <= maxKc; ++kc) {
    bool empty = true;
    if (xkb_keymap_num_layouts_for_key(keymap_, kc) > 0) {
      const unsigned levels = xkb_keymap_num_levels_for_key(keymap_, kc, groupOf(kc));
      for (unsigned level = 0; level < levels; ++level) {
        const xkb_keysym_t* list = nullptr;
        int n = xkb_keymap_key_get_syms_by_level(keymap_, kc, groupOf(kc), level, &list);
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
  const ModifierMasks masks = readMasks(syms);
  noteNumLockNeeds(syms);
  for (unsigned kc = 0; kc < 256; ++kc) {
    for (std::size_t level = 0; level < syms[kc].size(); ++level) {
      char32_t ch = keysymToCodepoint(syms[kc][level]);
      if (!ch) continue;
      xkb_mod_mask_t found[16];
      std::size_t n = xkb_keymap_key_get_mods_for_level(
          keymap_, kc, groupOf(kc), static_cast<xkb_level_index_t>(level), found, std::size(found));
      std::optional<std::uint8_t> best;
      for (std::size_t i = 0; i < n; ++i) {
        auto bits = keyWordBits(found[i], masks);
        if (bits && (!best || std::popcount(*bits) < std::popcount(*best))) best = bits;
      }
      if (best) strokes_.note(ch, KeyStroke{kc, *best}, keys_.vkOfKeycode[kc]);
    }
  }
}

XkbLayout::~XkbLayout() { xkb_keymap_unref(keymap_); }

// A key with fewer layouts than the keymap wraps around them, as XKB does
// by default.
xkb_layout_index_t XkbLayout::groupOf(unsigned keycode) const {
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, keycode);
  return layouts ? group_ % layouts : 0;
}

ModifierMasks XkbLayout::readMasks(const std::vector<Levels>& syms) {
  ModifierMasks masks;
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

void XkbLayout::assignVirtualKeys(const std::vector<Levels>& syms) {
  keys_ = mv::assignVirtualKeys(syms, [this](unsigned kc) {
    const char* name = xkb_keymap_key_get_name(keymap_, kc);
    return std::string(name ? name : "");
  });
}

// The keypad's numbers want the level NumLock selects, Clear its first.
void XkbLayout::noteNumLockNeeds(const std::vector<Levels>& syms) {
  if (!numLockMask_) return;
  for (unsigned vk = 0; vk < 256; ++vk) {
    unsigned kc = keys_.keycodeOfVk[vk];
    if (!kc || syms[kc].empty()) continue;
    for (std::size_t level = 1; level < syms[kc].size(); ++level) {
      xkb_mod_mask_t found[16];
      std::size_t n = xkb_keymap_key_get_mods_for_level(
          keymap_, kc, groupOf(kc), static_cast<xkb_level_index_t>(level), found, std::size(found));
      bool byNumLock = false;
      for (std::size_t i = 0; i < n; ++i) byNumLock = byNumLock || found[i] == numLockMask_;
      if (!byNumLock || syms[kc][level] == syms[kc][0]) continue;
      bool number = (vk >= kVkNumpad0 && vk <= kVkNumpad9) || vk == kVkDecimal;
      numLockOfVk_[vk] = number ? NumLockNeed::On : NumLockNeed::Off;
    }
  }
}

std::shared_ptr<XkbLayout> XkbLayout::fromText(const std::string& text, xkb_layout_index_t group) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return nullptr;
  xkb_keymap* keymap = nullptr;
  if (!text.empty())
    keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
  // No names: xkbcommon reads XKB_DEFAULT_RULES, _MODEL, _LAYOUT, _VARIANT
  // and _OPTIONS, else its built-in us.
  if (!keymap) keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_context_unref(context);
  if (!keymap) return nullptr;
  auto layout = std::make_shared<XkbLayout>(keymap, group < xkb_keymap_num_layouts(keymap) ? group : 0);
  xkb_keymap_unref(keymap);
  return layout;
}

std::shared_ptr<XkbLayout> XkbLayout::named(const char* name) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!context) return nullptr;
  const xkb_rule_names names = {"evdev", "pc105", name, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_context_unref(context);
  if (!keymap) return nullptr;
  auto layout = std::make_shared<XkbLayout>(keymap);
  xkb_keymap_unref(keymap);
  return layout;
}

// xkbcommon writes its sections in a fixed form: names go at the end of
// xkb_keycodes, keys at the end of xkb_symbols, each section closing with
// a line "};".
std::string XkbLayout::extendedText(const std::map<unsigned, xkb_keysym_t>& bindings) const {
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

}  // namespace mv
