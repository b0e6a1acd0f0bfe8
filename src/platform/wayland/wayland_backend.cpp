// A Wayland desktop as the backend start-up hands on to the toolkit.
#include "platform/wayland/wayland_backend.h"

#include <cstdlib>
#include <utility>

#include "platform/wayland/display_loss.h"

namespace mv {

namespace {

class WaylandBackend : public DesktopBackend {
 public:
  WaylandBackend(const char* name, std::unique_ptr<Desktop> desktop, std::string display)
      : name_(name), desktop_(std::move(desktop)), display_(std::move(display)) {}

  const char* name() const override { return name_; }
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
  const char* name_;
  std::unique_ptr<Desktop> desktop_;
  std::string display_;
};

}  // namespace

std::unique_ptr<DesktopBackend> waylandBackend(const char* name, std::unique_ptr<Desktop> desktop,
                                               std::string display) {
  // The window is a Wayland client of the same compositor, not an XWayland one.
  setenv("GDK_BACKEND", "wayland", 1);
  return std::make_unique<WaylandBackend>(name, std::move(desktop), std::move(display));
}

}  // namespace mv
