// A keyboard layout read from an XKB keymap with xkbcommon: what a Wayland
// compositor hands its clients, or a layout compiled by name (the simulated
// desktop's US keyboard). Needs no display.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_layout.h"

namespace mv {

class XkbLayout : public KeyLayout {
 public:
  // Reads one layout (group) of `keymap` at every level (takes its own
  // reference).
  explicit XkbLayout(xkb_keymap* keymap, xkb_layout_index_t group = 0);
  ~XkbLayout() override;
  XkbLayout(const XkbLayout&) = delete;
  XkbLayout& operator=(const XkbLayout&) = delete;

  // A compositor's keymap text compiled; when it is empty or does not
  // compile, the layout XKB_DEFAULT_* name (else "us"). `group`: the
  // keymap's layout in use (its first when it has no such layout). Null
  // when neither compiles.
  static std::shared_ptr<XkbLayout> fromText(const std::string& text, xkb_layout_index_t group = 0);
  // The named layout of a pc105 keyboard ("us", "de"), whatever the
  // environment says. Null when it does not compile.
  static std::shared_ptr<XkbLayout> named(const char* layout);

  xkb_keymap* xkb() const { return keymap_; }
  // The real modifier NumLock locks, 0 when no key locks it.
  xkb_mod_mask_t numLockMask() const { return numLockMask_; }

  // The keymap's text with spare keycodes bound to keysyms, one level each.
  std::string extendedText(const std::map<unsigned, xkb_keysym_t>& bindings) const;

 private:
  void assignVirtualKeys(const std::vector<std::vector<xkb_keysym_t>>& syms);
  ModifierMasks readMasks(const std::vector<std::vector<xkb_keysym_t>>& syms);
  void noteNumLockNeeds(const std::vector<std::vector<xkb_keysym_t>>& syms);

  xkb_layout_index_t groupOf(unsigned keycode) const;

  xkb_keymap* keymap_;
  xkb_layout_index_t group_;
  xkb_mod_mask_t numLockMask_ = 0;
};

}  // namespace mv
