// The desktop boundary on KDE Plasma's KWin: keys and the pointer through
// org_kde_kwin_fake_input, pixels through org.kde.KWin.ScreenShot2,
// windows through org_kde_plasma_window_management. KWin offers all three
// only to a program one of its desktop entries names (kde_authorisation.h).
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace mv {

// Connects to the named Wayland display ($WAYLAND_DISPLAY when null). Null,
// with a one-line reason in `whyNot` (what to do included), when it cannot
// be reached, is not KWin, or KWin does not let this program in. What the
// desktop makes of the open points:
// - Keys are typed on KWin's active layout, read from the seat's keymap
//   (and org.kde.keyboard's active layout when there are several) at
//   start. Characters that layout lacks cannot be typed: KWin takes no
//   keysyms and no keymap from a client.
// - isKeyDown and isNumLockOn answer for this desktop's own keyboard: a
//   Wayland client sees no global key state. NumLock is taken to be off
//   at start.
// - cursorPos: read through a layer surface mapped for an instant, as on
//   wlroots; the pointer is then moved onto the point it is at.
// - Screen coordinates are the compositor's layout; windowClass is the
//   app id. With `keepOwnWindowsAbove`, windows of this process are kept
//   above the others, as the program's windows stay on top.
// - Recording, the Pause and the Insert key read the kernel's input devices.
// - No Wayland wait holds the desktop's lock, and every wait has a
//   deadline (2 s): one that passes reports the desktop lost.
std::unique_ptr<Desktop> openKdeDesktop(const char* waylandDisplay, bool keepOwnWindowsAbove,
                                        std::string& whyNot);

// Whether the compositor of `waylandDisplay` is KWin.
bool isKWinDisplay(const char* waylandDisplay);

}  // namespace mv
