// The keymap a compositor hands the clients of a seat, read through a
// wl_keyboard of our own, for every Wayland backend.
#pragma once

#include <wayland-client.h>

#include <string>

namespace mv::wayland {

// The XKB keymap text of `seat` (one whose capabilities include a keyboard),
// after one round trip on `display`; empty when none came.
std::string seatKeymapText(wl_display* display, wl_seat* seat);

}  // namespace mv::wayland
