// X11Desktop: the desktop boundary on a real X server (XTest injection,
// XRecord recording, screen reads, EWMH/ICCCM windows).
#pragma once

#include <memory>

#include "platform/desktop.h"

namespace mv {

// Opens the named display ($DISPLAY when null); null when it cannot be opened.
std::unique_ptr<Desktop> openX11Desktop(const char* displayName = nullptr);

}  // namespace mv
