// Reaching a wlroots compositor: the connection made, the globals the
// desktop needs bound and checked; outputs and the seat kept up to date
// by the registry's and their own events from then on.
#pragma once

#include <memory>
#include <string>

#include "platform/wlroots/wlroots_connection.h"

namespace mv::wlroots {

// Connects to the named Wayland display ($WAYLAND_DISPLAY when null) and
// learns its globals, outputs and seat. Null, with a one-line reason in
// `whyNot`, when it cannot be reached, does not answer, or lacks a
// protocol the desktop needs.
std::unique_ptr<Connection> connectToCompositor(const char* waylandDisplay, std::string& whyNot);

}  // namespace mv::wlroots
