// The keyboard layout GNOME types with: the keymap mutter hands its Wayland
// clients, else one built from XKB_DEFAULT_* (else "us").
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <string>

namespace mv::gnome {

// The compositor's keymap text, read through a wl_keyboard of a short
// connection to `waylandDisplay`, once the seat has a keyboard and a
// pointer (waiting up to `waitMs` for them); empty without a keyboard.
std::string compositorKeymapText(const char* waylandDisplay, int waitMs);

// That keymap compiled, or the environment's; null when neither compiles.
// The caller owns the reference.
xkb_keymap* compositorKeymap(xkb_context* context, const char* waylandDisplay, int waitMs);

}  // namespace mv::gnome
