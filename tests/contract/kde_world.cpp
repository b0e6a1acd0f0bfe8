// A headless KWin as a world: one compositor shared by the suite, which
// trusts this test program, a new desktop for every test, and Wayland
// client windows moved to the places the suite asks for.
#include <chrono>
#include <thread>

#include "kde_server.h"
#include "platform/kde/kde_desktop.h"
#include "platform/xkb_layout.h"
#include "test_client.h"
#include "wayland_client_world.h"

namespace mv::testing {

namespace {

KdeServer& sharedKde() {
  static KdeServer server("us", {"/proc/self/exe"});
  return server;
}

class KdeWorld : public WaylandClientWorld {
 public:
  KdeWorld() {
    sharedKde().enter();
    std::string whyNot;
    desktop_ = openKdeDesktop(nullptr, /*keepOwnWindowsAbove=*/false, whyNot);
  }
  ~KdeWorld() override {
    if (desktop_) desktop_->releaseHeldInput();
  }
  bool ok() const { return desktop_ != nullptr; }

  Desktop& desktop() override { return *desktop_; }
  // KWin types only what a key of its layout types, modifiers and all.
  bool typesCharacter(char32_t ch) override {
    static const std::shared_ptr<XkbLayout> us = XkbLayout::named("us");
    return us->strokeFor(ch).has_value();
  }
  int screenWidth() const override { return 1280; }
  int screenHeight() const override { return 720; }

  Point openFocusedClient(int x, int y, int width, int height) override {
    client_ = placedClient("focused", x, y, width, height, makeRgb(0x20, 0x40, 0x60));
    client_->waitFor([](const ClientState& s) { return s.focused; });
    return origin_ = {x, y};
  }

  Point paint(int x, int y, int width, int height, COLORREF colour) override {
    painted_.push_back(placedClient("paint", x, y, width, height, colour));
    return {x, y};
  }

  WindowId openWindow(const std::string& title, const std::string& windowClass) override {
    return listed(shownClient(title, windowClass, makeRgb(0x80, 0x80, 0x80)), title, windowClass);
  }

 private:
  // A window of exactly this place and size, drawn once KWin has sized it.
  std::unique_ptr<TestClient> placedClient(const std::string& role, int x, int y, int width, int height,
                                           COLORREF colour) {
    const std::string title = role + std::to_string(++windowCount_);
    auto client = shownClient(title, "mv.contract." + role, colour);
    sharedKde().place(title, x, y, width, height);
    client->waitFor([&](const ClientState& s) { return s.sized && s.width == width && s.height == height; });
    // KWin shows the new size only after the client's next frame.
    for (int i = 0; i < 400 && desktop_->getPixel(x + width / 2, y + height / 2) != colour; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return client;
  }

  std::unique_ptr<TestClient> shownClient(const std::string& title, const std::string& appId,
                                          COLORREF colour) {
    auto client = std::make_unique<TestClient>(sharedKde().runtimeDir() + "/" + sharedKde().waylandDisplay(),
                                               title, appId, rgbOf(colour));
    client->waitFor([](const ClientState& s) { return s.mapped; });
    return client;
  }

  std::unique_ptr<Desktop> desktop_;
  int windowCount_ = 0;
};

}  // namespace

std::unique_ptr<DesktopWorld> makeKdeWorld() {
  if (!sharedKde().ok()) return nullptr;
  auto world = std::make_unique<KdeWorld>();
  if (!world->ok()) return nullptr;
  return world;
}

}  // namespace mv::testing
