// Start-up on GNOME: the desktop is opened at once, as on wlroots.
#include "platform/gnome/gnome_backend.h"

#include <cstdlib>
#include <utility>

#include "platform/gnome/gnome_desktop.h"
#include "platform/gnome/gnome_session.h"

namespace mv {

namespace {

class GnomeBackend : public DesktopBackend {
 public:
  explicit GnomeBackend(std::unique_ptr<Desktop> desktop) : desktop_(std::move(desktop)) {}

  const char* name() const override { return "gnome"; }
  std::unique_ptr<Desktop> open(std::string& whyNot) override {
    if (!desktop_) whyNot = "the GNOME desktop was opened already";
    return std::move(desktop_);
  }
  // The toolkit's own connection ends the program when the compositor goes.
  void exitOnLoss(int, std::function<void()>) override {}
  // Our injected input reaches our window as any other client's: nothing on
  // the toolkit's Wayland connection tells it apart.
  void dropOwnInput(std::function<bool(const InjectedInput&)>) override {}
  bool toolkitInputWaiting() override { return true; }

 private:
  std::unique_ptr<Desktop> desktop_;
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
  return std::make_unique<GnomeBackend>(std::move(desktop));
}

}  // namespace mv
