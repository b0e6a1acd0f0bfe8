// A headless sway as a world: one compositor shared by the suite, a new
// desktop for every test, and Wayland client windows floated to the places
// the suite asks for.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/wlroots/wlroots_desktop.h"
#include "sway_server.h"
#include "test_client.h"
#include "wayland_client_world.h"

namespace mv::testing {

namespace {

SwayServer& sharedSway() {
  static SwayServer sway;
  return sway;
}

class WlrootsWorld : public WaylandClientWorld {
 public:
  WlrootsWorld() {
    setenv("XKB_DEFAULT_LAYOUT", "us", 1);
    std::string whyNot;
    desktop_ = openWlrootsDesktop(sharedSway().socket().c_str(), whyNot);
  }
  ~WlrootsWorld() override {
    if (desktop_) desktop_->releaseHeldInput();
  }
  bool ok() const { return desktop_ != nullptr; }

  Desktop& desktop() override { return *desktop_; }
  // The seat has no keyboard but ours: a desktop opened anew takes the
  // environment's layout.
  bool useLayout(const std::string& layout) override {
    desktop_.reset();
    setenv("XKB_DEFAULT_LAYOUT", layout.c_str(), 1);
    std::string whyNot;
    desktop_ = openWlrootsDesktop(sharedSway().socket().c_str(), whyNot);
    return desktop_ != nullptr;
  }
  int screenWidth() const override { return 1024; }
  int screenHeight() const override { return 768; }

  Point openFocusedClient(int x, int y, int width, int height) override {
    client_ = placedClient("focused", x, y, width, height, 0x204060);
    origin_ = {x, y};
    client_->waitFor([](const ClientState& s) { return s.focused; });
    return origin_;
  }

  Point paint(int x, int y, int width, int height, COLORREF colour) override {
    painted_.push_back(placedClient("paint", x, y, width, height, rgbOf(colour)));
    return {x, y};
  }

  WindowId openWindow(const std::string& title, const std::string& windowClass) override {
    auto client = std::make_unique<TestClient>(sharedSway().socket(), title, windowClass, 0x808080);
    client->waitFor([](const ClientState& s) { return s.mapped; });
    return listed(std::move(client), title, windowClass);
  }

 private:
  // A floating window of exactly this place and size, drawn once sway has
  // sized it.
  std::unique_ptr<TestClient> placedClient(const std::string& role, int x, int y, int width, int height,
                                           std::uint32_t colour) {
    const std::string appId = "mv.contract." + role + std::to_string(++windowCount_);
    auto client = std::make_unique<TestClient>(sharedSway().socket(), role, appId, colour);
    client->waitFor([](const ClientState& s) { return s.mapped; });
    sharedSway().command("[app_id=\"" + appId + "\"] floating enable, resize set " + std::to_string(width) +
                         " " + std::to_string(height) + ", move absolute position " + std::to_string(x) +
                         " " + std::to_string(y));
    client->waitFor([&](const ClientState& s) { return s.sized && s.width == width && s.height == height; });
    // The compositor shows the new size only after the client's next frame,
    // and the window at its place only once it has moved it: corner to
    // corner (its centre showed it still tiled, before the move).
    const COLORREF shown = makeRgb((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    eventually([&] {
      return desktop_->getPixel(x, y) == shown &&
             desktop_->getPixel(x + width - 1, y + height - 1) == shown &&
             desktop_->getPixel(x - 1, y - 1) != shown;
    });
    return client;
  }

  std::unique_ptr<Desktop> desktop_;
  int windowCount_ = 0;
};

}  // namespace

std::unique_ptr<DesktopWorld> makeWlrootsWorld() {
  if (!sharedSway().ok()) return nullptr;
  auto world = std::make_unique<WlrootsWorld>();
  if (!world->ok()) return nullptr;
  return world;
}

}  // namespace mv::testing
