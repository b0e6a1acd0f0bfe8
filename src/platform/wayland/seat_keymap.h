// The keymap a compositor hands the clients of a seat, read through a
// wl_keyboard of our own, for every Wayland backend.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <string>

namespace mv::wayland {

// How long start-up waits for each answer of the compositor.
inline constexpr auto kStartAnswerDeadline = std::chrono::seconds(2);

// Waits until the compositor has handled every request sent before, at most
// `limit`, dispatching what it sends meanwhile. False when it did not
// answer in time or the connection broke. For a connection no other thread
// dispatches.
bool roundtripWithin(wl_display* display, std::chrono::milliseconds limit);

// The XKB keymap text of `seat` (one whose capabilities include a keyboard),
// after one round trip on `display`; empty when none came in time.
std::string seatKeymapText(wl_display* display, wl_seat* seat);

}  // namespace mv::wayland
