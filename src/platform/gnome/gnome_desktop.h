// The desktop boundary on GNOME (mutter): keys, buttons, motion and the
// wheel through a remote-desktop session, pixels and the cursor through its
// linked screen-cast stream, read over PipeWire, windows through our GNOME
// Shell extension.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace mv {

// Opens one session for the desktop's life on the session bus's mutter;
// `waylandDisplay` (null: $WAYLAND_DISPLAY) is asked for the keymap. Null
// and a one-line reason when mutter refuses. What the desktop makes of the
// open points:
// - Keys are evdev key codes of the compositor's own layout (read from a
//   wl_keyboard); key words, scan codes and virtual keys mean what they
//   mean on X11. GNOME takes no keymap from a client, and drops a keysym
//   its layout lacks: a character no key of the layout types cannot be
//   typed (canTypeCharacter is false).
// - The session's first event is lost while the compositor adds its
//   devices: a Shift tap and a motion by nothing go first.
// - The screen is the primary monitor's stream: screenWidth and
//   screenHeight, pixels and the cursor (from the stream's metadata, else
//   where this desktop last put it) are its. A read after our own input
//   waits briefly for the compositor to report what changed.
// - Windows through Macrovane's GNOME Shell extension; with
//   `keepOwnWindowsAbove`, the shell keeps this process's windows above the
//   others. Without the extension: no window list (topLevelWindows empty,
//   activeWindow 0), and `withoutWindows` says how to turn it on.
// - Recording, the Pause and the Insert key read the kernel's input
//   devices; isKeyDown answers for our keys.
std::unique_ptr<Desktop> openGnomeDesktop(const char* waylandDisplay, bool keepOwnWindowsAbove,
                                          std::string& whyNot, std::string& withoutWindows);

}  // namespace mv
