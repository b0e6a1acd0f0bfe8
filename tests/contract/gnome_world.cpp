// A headless GNOME as a world: one mutter (with its buses and PipeWire) and
// one desktop shared by the suite, as a program has one session for its
// life, and Wayland client windows that mutter centres on the monitor.
#include <chrono>
#include <thread>

#include "gnome_server.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/xkb_layout.h"
#include "test_client.h"
#include "wayland_client_world.h"

namespace mv::testing {

namespace {

GnomeServer& sharedGnome() {
  static GnomeServer server("us");
  return server;
}

Desktop* sharedDesktop() {
  static std::unique_ptr<Desktop> desktop = [] {
    sharedGnome().enter();
    std::string whyNot, withoutWindows;
    return openGnomeDesktop(nullptr, false, whyNot, withoutWindows);
  }();
  return desktop.get();
}

class GnomeWorld : public WaylandClientWorld {
 public:
  GnomeWorld() : desktop_(sharedDesktop()) {}
  ~GnomeWorld() override {
    if (desktop_) desktop_->releaseHeldInput();
  }
  bool ok() const { return desktop_ != nullptr; }

  Desktop& desktop() override { return *desktop_; }
  // The server's layout, compiled here: a keysym at any level of it.
  bool typesCharacter(char32_t ch) override {
    static const std::shared_ptr<XkbLayout> us = XkbLayout::named("us");
    const Keysym sym = codepointToKeysym(ch);
    xkb_keymap* keymap = us->xkb();
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= xkb_keymap_max_keycode(keymap); ++kc) {
      for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, kc, 0); ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(keymap, kc, 0, level, &syms);
        for (int i = 0; i < n; ++i)
          if (syms[i] == sym) return true;
      }
    }
    return false;
  }
  int screenWidth() const override { return 1280; }
  int screenHeight() const override { return 720; }

  Point openFocusedClient(int, int, int, int) override {
    client_ = shownClient("focused", makeRgb(0x20, 0x40, 0x60));
    client_->waitFor([](const ClientState& s) { return s.focused; });
    return origin_ = clientCorner(*client_, makeRgb(0x20, 0x40, 0x60));
  }

  Point paint(int, int, int, int, COLORREF colour) override {
    painted_.push_back(shownClient("paint", colour));
    return clientCorner(*painted_.back(), colour);
  }

  // GNOME lists no windows: the suite does not ask for them.
  WindowId openWindow(const std::string&, const std::string&) override { return 0; }
  void closeWindow(WindowId) override {}

 private:
  std::unique_ptr<TestClient> shownClient(const std::string& role, COLORREF colour) {
    auto client =
        std::make_unique<TestClient>(sharedGnome().runtimeDir() + "/" + sharedGnome().waylandDisplay(), role,
                                     "mv.contract." + role, rgbOf(colour));
    client->waitFor([](const ClientState& s) { return s.mapped; });
    return client;
  }

  // Where mutter puts a new window: centred on the monitor (the server is
  // set so). Once the screen shows it there, corner to corner; mutter moves
  // a new window once after placing it, later on a busy machine.
  Point clientCorner(TestClient& client, COLORREF colour) {
    const ClientState state = client.state();
    const Point corner{(screenWidth() - state.width) / 2, (screenHeight() - state.height) / 2};
    const Point far{corner.x + state.width - 1, corner.y + state.height - 1};
    int same = 0;
    for (int attempt = 0; attempt < 400 && same < 5; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const bool shown = desktop_->getPixel(corner.x, corner.y) == colour &&
                         desktop_->getPixel(far.x, far.y) == colour &&
                         desktop_->getPixel(corner.x - 1, corner.y - 1) != colour;
      same = shown ? same + 1 : 0;
    }
    return corner;
  }

  Desktop* desktop_;
};

}  // namespace

std::unique_ptr<DesktopWorld> makeGnomeWorld() {
  if (!sharedGnome().ok()) return nullptr;
  auto world = std::make_unique<GnomeWorld>();
  if (!world->ok()) return nullptr;
  return world;
}

}  // namespace mv::testing
