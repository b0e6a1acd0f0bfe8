// Choosing the desktop backend: a Wayland session's own compositor first,
// when it offers what the wlroots backend needs (it reaches every window,
// XWayland reaches only some), is GNOME's mutter or KDE's KWin; X11
// otherwise, saying so where Wayland windows are out of reach.
#include "platform/backends/desktop_backends.h"

#include <cstdlib>
#include <optional>

#include "platform/gnome/gnome_backend.h"
#include "platform/kde/kde_authorisation.h"
#include "platform/kde/kde_backend.h"
#include "platform/undriven_desktop.h"
#include "platform/wayland/compositor_name.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wlroots/wlroots_backend.h"
#include "platform/x11/x11_backend.h"

namespace mv {

namespace {

constexpr const char* kDrivenDesktops =
    "X11, wlroots compositors such as sway, Hyprland, labwc, river and Wayfire, GNOME and KDE Plasma";

bool xDisplaySet() {
  const char* x = std::getenv("DISPLAY");
  return x && *x;
}

// No backend drives the session's compositor of `display`; `cannot` says
// why. X11 through XWayland where the session has it, else a desktop that
// reaches nothing, so that the window still opens to edit scripts.
std::unique_ptr<DesktopBackend> undrivenSession(const std::string& display, const std::string& cannot,
                                                std::string& notice) {
  if (xDisplaySet()) {
    std::string xWhyNot;
    if (auto backend = prepareX11Backend(xWhyNot)) {
      notice = "Macrovane reaches only X11 windows here, through XWayland: it " + cannot;
      return backend;
    }
  }
  const std::string reason = "Macrovane " + cannot;
  notice = reason + "; scripts can be edited and saved, not run";
  return waylandBackend("none", undrivenDesktop(reason), display);
}

}  // namespace

const std::vector<std::string>& desktopNames() {
  static const std::vector<std::string> names = {"x11", "wlroots", "gnome", "kde"};
  return names;
}

std::unique_ptr<DesktopBackend> prepareDesktop(const std::string& forced, std::string& whyNot,
                                               std::string& notice) {
  if (forced == "x11") return prepareX11Backend(whyNot);
  if (forced == "wlroots") return prepareWlrootsBackend(whyNot);
  if (forced == "gnome") return prepareGnomeBackend(whyNot, notice);
  if (forced == "kde") return prepareKdeBackend(whyNot);
  if (!forced.empty()) {
    whyNot = "unknown desktop \"" + forced + "\"";
    return nullptr;
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) {
    if (xDisplaySet()) return prepareX11Backend(whyNot);
    whyNot =
        "no display: neither WAYLAND_DISPLAY nor DISPLAY is set (./run in the source tree starts a private "
        "X display)";
    return nullptr;
  }
  std::string wlrootsWhyNot;
  if (auto backend = prepareWlrootsBackend(wlrootsWhyNot)) return backend;
  // A compositor that is GNOME's or KDE's but refuses us says best why.
  std::string refusal;
  if (gnomeDesktopOffered()) {
    if (auto backend = prepareGnomeBackend(refusal, notice)) return backend;
  }
  if (kdeDesktopOffered()) {
    refusal.clear();
    if (auto backend = prepareKdeBackend(refusal)) return backend;
  }
  const std::optional<std::string> compositor = waylandCompositorName(wayland);
  if (!compositor) {
    // Nothing listens there: a name left behind, not a Wayland session.
    if (xDisplaySet()) return prepareX11Backend(whyNot);
    whyNot = wlrootsWhyNot;
    return nullptr;
  }
  return undrivenSession(
      wayland,
      "cannot drive " + *compositor +
          (refusal.empty() ? " (" + wlrootsWhyNot + "); it drives " + kDrivenDesktops : ": " + refusal),
      notice);
}

bool writeKdeAuthorisation(std::string& written, std::string& whyNot) {
  return writeKWinEntry(written, whyNot);
}

}  // namespace mv
