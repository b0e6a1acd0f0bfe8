// Start-up on a wlroots compositor. The desktop's own connection is made
// at once: it is what tells whether the compositor offers the protocols.
#include "platform/wlroots/wlroots_backend.h"

#include <cstdlib>
#include <utility>

#include "platform/wlroots/wlroots_desktop.h"

namespace mv {

namespace {

class WlrootsBackend : public DesktopBackend {
 public:
  explicit WlrootsBackend(std::unique_ptr<Desktop> desktop) : desktop_(std::move(desktop)) {}

  const char* name() const override { return "wlroots"; }
  std::unique_ptr<Desktop> open(std::string& whyNot) override {
    if (!desktop_) whyNot = "the Wayland desktop was opened already";
    return std::move(desktop_);
  }
  // The toolkit's own connection ends the program when the compositor goes.
  void exitOnLoss(int, std::function<void()>) override {}
  // Our injected input reaches our window as any other client's, and the
  // toolkit offers no look at its Wayland events before its widgets.
  bool dropOwnInput(std::function<bool(const InjectedInput&)>) override { return false; }
  bool toolkitInputWaiting() override { return true; }

 private:
  std::unique_ptr<Desktop> desktop_;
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
  return std::make_unique<WlrootsBackend>(std::move(desktop));
}

}  // namespace mv
