// The desktop boundary on a wlroots compositor (sway, Hyprland, labwc,
// river, Wayfire): keys through zwp_virtual_keyboard_v1, the mouse through
// zwlr_virtual_pointer_v1, pixels through zwlr_screencopy_v1, windows
// through zwlr_foreign_toplevel_management_v1.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace mv {

// Connects to the named Wayland display ($WAYLAND_DISPLAY when null). Null,
// with a one-line reason in `whyNot`, when it cannot be reached or lacks a
// protocol the desktop needs. What the desktop makes of the open points:
// - One virtual keyboard for the desktop's life, with the seat's keymap
//   (from our wl_keyboard), or when the seat has no keyboard a keymap
//   built from XKB_DEFAULT_* (else "us"). Key words, scan codes and
//   virtual keys mean what they mean on X11 (scan = keycode - 8).
// - Characters the layout lacks are bound to spare keycodes of an
//   extended copy of that keymap, uploaded through the virtual keyboard;
//   bindings stay until their keycode is needed for another character.
// - isKeyDown and isNumLockOn answer for this desktop's own keyboard:
//   a Wayland client sees no global key state.
// - cursorPos: no protocol reports the pointer. Where the compositor
//   offers zwlr_layer_shell_v1, a transparent overlay surface is mapped
//   over the outputs for an instant and the pointer's enter event read;
//   the pointer is then moved onto the point it is at, so that the window
//   under it has it back. Elsewhere: where this desktop last put it
//   ((0, 0) before it moved it).
// - Screen reads ask for no cursor, but a compositor that draws the
//   cursor in software (the headless backend, some GPUs) has it in the
//   frames it copies.
// - Screen coordinates are the compositor's layout, whose bounding box
//   gives screenWidth and screenHeight; windowClass is the app id.
// - Recording, the Pause and the Insert key read the kernel's input devices
//   (evdev/device_input.h), refused where this user may not read them.
// - No call waits on the compositor for long, nor with the desktop's lock
//   held: a wait that passes its deadline (2 s) reports the desktop lost
//   (platform/desktop_loss.h) and the call fails plainly: kInvalidColor,
//   an empty snapshot, list or title, no window activated.
std::unique_ptr<Desktop> openWlrootsDesktop(const char* waylandDisplay, std::string& whyNot);

}  // namespace mv
