// Start-up on GNOME: the desktop is opened at once, as on wlroots.
#include "platform/gnome/gnome_backend.h"

#include <cstdlib>
#include <utility>

#include "platform/gnome/gnome_desktop.h"
#include "platform/gnome/gnome_session.h"
#include "platform/wayland/display_loss.h"

namespace mv {

namespace {

class GnomeBackend : public DesktopBackend {
 public:
  GnomeBackend(std::unique_ptr<Desktop> desktop, std::string display)
      : desktop_(std::move(desktop)), display_(std::move(display)) {}

  const char* name() const override { return "gnome"; }
  std::unique_ptr<Desktop> open(std::string& whyNot) override {
    if (!desktop_) whyNot = "the GNOME desktop was opened already";
    return std::move(desktop_);
  }
  void exitOnLoss(int exitCode, std::function<void()> lastWords) override {
    exitOnLostWaylandDisplay(display_, exitCode, std::move(lastWords));
  }
  // Our injected input reaches our window as any other client's, and the
  // toolkit offers no look at its Wayland events before its widgets.
  bool dropOwnInput(std::function<bool(const InjectedInput&)>) override { return false; }
  bool toolkitInputWaiting() override { return true; }

 private:
  std::unique_ptr<Desktop> desktop_;
  std::string display_;
};

}  // namespace

bool gnomeDesktopOffered() { return gnome::mutterRemoteDesktopOffered(); }

std::unique_ptr<DesktopBackend> prepareGnomeBackend(std::string& whyNot) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) {
    whyNot = "no Wayland display: WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  if (!gnome::mutterRemoteDesktopOffered()) {
    whyNot = "the session bus offers no org.gnome.Mutter.RemoteDesktop";
    return nullptr;
  }
  std::unique_ptr<Desktop> desktop = openGnomeDesktop(display, whyNot);
  if (!desktop) return nullptr;
  setenv("GDK_BACKEND", "wayland", 1);
  return std::make_unique<GnomeBackend>(std::move(desktop), display);
}

}  // namespace mv
