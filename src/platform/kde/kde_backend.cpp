// Start-up on KWin: the desktop is opened at once, as on wlroots; it is
// what tells whether KWin lets this program in.
#include "platform/kde/kde_backend.h"

#include <cstdlib>
#include <utility>

#include "platform/kde/kde_desktop.h"
#include "platform/wayland/wayland_backend.h"

namespace mv {

bool kdeDesktopOffered() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display && *display && isKWinDisplay(display);
}

std::unique_ptr<DesktopBackend> prepareKdeBackend(std::string& whyNot) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) {
    whyNot = "no Wayland display: WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  std::unique_ptr<Desktop> desktop = openKdeDesktop(display, /*keepOwnWindowsAbove=*/true, whyNot);
  if (!desktop) return nullptr;
  return waylandBackend("kde", std::move(desktop), display);
}

}  // namespace mv
