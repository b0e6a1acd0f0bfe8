// Start-up on a wlroots compositor. The desktop's own connection is made
// at once: it is what tells whether the compositor offers the protocols.
#include "platform/wlroots/wlroots_backend.h"

#include <cstdlib>
#include <utility>

#include "platform/wayland/wayland_backend.h"
#include "platform/wlroots/wlroots_desktop.h"

namespace mv {

std::unique_ptr<DesktopBackend> prepareWlrootsBackend(std::string& whyNot) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) {
    whyNot = "no Wayland display: WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  std::unique_ptr<Desktop> desktop = openWlrootsDesktop(display, whyNot);
  if (!desktop) return nullptr;
  return waylandBackend("wlroots", std::move(desktop), display);
}

}  // namespace mv
