// Start-up on GNOME: the desktop is opened at once, as on wlroots.
#include "platform/gnome/gnome_backend.h"

#include <cstdlib>
#include <utility>

#include "platform/gnome/gnome_desktop.h"
#include "platform/gnome/gnome_session.h"
#include "platform/wayland/wayland_backend.h"

namespace mv {

bool gnomeDesktopOffered() { return gnome::mutterRemoteDesktopOffered(); }

std::unique_ptr<DesktopBackend> prepareGnomeBackend(std::string& whyNot, std::string& notice) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) {
    whyNot = "no Wayland display: WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  if (!gnome::mutterRemoteDesktopOffered()) {
    whyNot = "the session bus offers no org.gnome.Mutter.RemoteDesktop";
    return nullptr;
  }
  std::unique_ptr<Desktop> desktop = openGnomeDesktop(display, /*keepOwnWindowsAbove=*/true, whyNot, notice);
  if (!desktop) return nullptr;
  return waylandBackend("gnome", std::move(desktop), display);
}

}  // namespace mv
