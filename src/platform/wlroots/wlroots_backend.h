// The wlroots backend as start-up sees it: the compositor reached, and its
// protocols checked, before the toolkit starts, so that a session without
// them can fall back to X11; the toolkit then runs as a Wayland client.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop_backend.h"

namespace mv {

// Null and a one-line reason when WAYLAND_DISPLAY names no compositor that
// offers what the desktop needs.
std::unique_ptr<DesktopBackend> prepareWlrootsBackend(std::string& whyNot);

}  // namespace mv
