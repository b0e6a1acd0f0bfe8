// Which program serves a Wayland display, as a message to the user names
// it: the socket's owner as the kernel sees it, else what the session says
// of itself.
#pragma once

#include <optional>
#include <string>

namespace mv {

// `display` as WAYLAND_DISPLAY gives it (a name in XDG_RUNTIME_DIR, or a
// path). Empty when nothing listens there; otherwise the command name of
// the process serving it ("weston", "KWin" for kwin_wayland), else
// XDG_CURRENT_DESKTOP, else "this Wayland compositor".
std::optional<std::string> waylandCompositorName(const std::string& display);

}  // namespace mv
