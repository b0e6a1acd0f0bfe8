// Placeholder until the X11 backend lands: no display can be opened.
#include "platform/x11/x11_desktop.h"

namespace mv {

std::unique_ptr<Desktop> openX11Desktop(const char*) { return nullptr; }

}  // namespace mv
