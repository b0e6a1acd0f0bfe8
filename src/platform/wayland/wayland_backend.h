// The part of start-up every Wayland backend shares, once its desktop is
// open: the toolkit made a Wayland client of the same compositor, the
// compositor's loss reported, and no look at the toolkit's own events.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop_backend.h"

namespace mv {

// `name` as --desktop takes it (a string that lives as long as the program);
// `display` the WAYLAND_DISPLAY the desktop was opened on.
std::unique_ptr<DesktopBackend> waylandBackend(const char* name, std::unique_ptr<Desktop> desktop,
                                               std::string display);

}  // namespace mv
