// Choosing the desktop backend: a Wayland session's own compositor first,
// when it offers what the wlroots backend needs (it reaches every window,
// XWayland reaches only some) or is GNOME's mutter; X11 otherwise.
#include "platform/backends/desktop_backends.h"

#include <cstdlib>

#include "platform/gnome/gnome_backend.h"
#include "platform/kde/kde_backend.h"
#include "platform/wlroots/wlroots_backend.h"
#include "platform/x11/x11_backend.h"

namespace mv {

const std::vector<std::string>& desktopNames() {
  static const std::vector<std::string> names = {"x11", "wlroots", "gnome", "kde"};
  return names;
}

std::unique_ptr<DesktopBackend> prepareDesktop(const std::string& forced, std::string& whyNot) {
  if (forced == "x11") return prepareX11Backend(whyNot);
  if (forced == "wlroots") return prepareWlrootsBackend(whyNot);
  if (forced == "gnome") return prepareGnomeBackend(whyNot);
  if (forced == "kde") return prepareKdeBackend(whyNot);
  if (!forced.empty()) {
    whyNot = "unknown desktop \"" + forced + "\"";
    return nullptr;
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) return prepareX11Backend(whyNot);
  std::string waylandWhyNot;
  if (auto backend = prepareWlrootsBackend(waylandWhyNot)) return backend;
  if (gnomeDesktopOffered()) {
    if (auto backend = prepareGnomeBackend(waylandWhyNot)) return backend;
  }
  const char* x = std::getenv("DISPLAY");
  if (x && *x) return prepareX11Backend(whyNot);
  whyNot = waylandWhyNot;
  return nullptr;
}

}  // namespace mv
