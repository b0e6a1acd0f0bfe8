// The X11 backend as start-up sees it: prepared before the toolkit starts
// (Xlib made safe for the record thread beside the toolkit, the display
// checked so the user reads our words rather than the toolkit's), opened on
// the connection it checked, and joined to the toolkit's own X connection.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop_backend.h"

namespace mv {

// Null and a one-line reason when there is no usable X display.
std::unique_ptr<DesktopBackend> prepareX11Backend(std::string& whyNot);

}  // namespace mv
