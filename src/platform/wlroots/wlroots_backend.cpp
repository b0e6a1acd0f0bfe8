// Start-up on a wlroots compositor. The desktop's own connection is made
// at once: it is what tells whether the compositor offers the protocols.
#include "platform/wlroots/wlroots_backend.h"

#include <cstdlib>
#include <utility>

#include "platform/wayland/display_loss.h"
#include "platform/wlroots/wlroots_desktop.h"

namespace mv {

namespace {

class WlrootsBackend : public DesktopBackend {
 public:
  WlrootsBackend(std::unique_ptr<Desktop> desktop, std::string display)
      : desktop_(std::move(desktop)), display_(std::move(display)) {}

  const char* name() const override { return "wlroots"; }
  std::unique_ptr<Desktop> open(std::string& whyNot) override {
    if (!desktop_) whyNot = "the Wayland desktop was opened already";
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

std::unique_ptr<DesktopBackend> prepareWlrootsBackend(std::string& whyNot) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) {
    whyNot = "no Wayland display: WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  std::unique_ptr<Desktop> desktop = openWlrootsDesktop(display, whyNot);
  if (!desktop) return nullptr;
  // The window is a Wayland client of the same compositor, not an XWayland one.
  setenv("GDK_BACKEND", "wayland", 1);
  return std::make_unique<WlrootsBackend>(std::move(desktop), display);
}

}  // namespace mv
