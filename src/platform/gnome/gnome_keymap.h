// The keyboard layout GNOME types with: the keymap mutter hands its Wayland
// clients, else one built from XKB_DEFAULT_* (else "us").
#pragma once

#include <memory>
#include <string>

#include "platform/xkb_layout.h"

namespace mv::gnome {

// The compositor's keymap text, read through a wl_keyboard of a short
// connection to `waylandDisplay`, once the seat has a keyboard and a
// pointer (waiting up to `waitMs` for them); empty without a keyboard.
std::string compositorKeymapText(const char* waylandDisplay, int waitMs);

// That keymap as a layout, or the environment's; null when neither compiles.
std::shared_ptr<XkbLayout> compositorLayout(const char* waylandDisplay, int waitMs);

}  // namespace mv::gnome
