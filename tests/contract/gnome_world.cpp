// Headless GNOME as worlds: bare mutter, and GNOME Shell with Macrovane's
// extension (which lists windows and takes text). Each is one compositor
// (with its buses and PipeWire) and one desktop shared by the suite, as a
// program has one session for its life, and Wayland client windows that
// mutter centres on the monitor.
#include <chrono>
#include <cstdio>
#include <thread>

#include "gnome_server.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/xkb_layout.h"
#include "test_client.h"
#include "wayland_client_world.h"

namespace mv::testing {

namespace {

// The compositor and the desktop on it, for the process's life.
struct SharedGnome {
  GnomeServer server;
  std::unique_ptr<Desktop> desktop;

  explicit SharedGnome(GnomeShell shell) : server("us", "1280x720", shell) {
    if (!server.ok()) return;
    server.enter();
    // The suite moves the pointer into the top left corner, which would open
    // the shell's overview over the windows it shows.
    if (shell == GnomeShell::WithMacrovane)
      server.evaluate(
          "imports.gi.Gio.Settings.new('org.gnome.desktop.interface').set_boolean('enable-hot-corners', "
          "false)");
    std::string whyNot, withoutWindows;
    desktop = openGnomeDesktop(nullptr, false, whyNot, withoutWindows);
  }
};

SharedGnome& sharedGnome(GnomeShell shell) {
  if (shell == GnomeShell::NoShell) {
    static SharedGnome bare(GnomeShell::NoShell);
    return bare;
  }
  static SharedGnome withShell(GnomeShell::WithMacrovane);
  return withShell;
}

class GnomeWorld : public WaylandClientWorld {
 public:
  explicit GnomeWorld(SharedGnome& gnome) : gnome_(gnome), desktop_(gnome.desktop.get()) {}
  ~GnomeWorld() override { desktop_->releaseHeldInput(); }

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
    return origin_ = clientCorner(*client_, "focused", makeRgb(0x20, 0x40, 0x60));
  }

  Point paint(int, int, int, int, COLORREF colour) override {
    painted_.push_back(shownClient("paint", colour));
    return clientCorner(*painted_.back(), "paint", colour);
  }

  // Listed through the shell only: without it the suite asks for none.
  WindowId openWindow(const std::string& title, const std::string& windowClass) override {
    auto client = std::make_unique<TestClient>(socket(), title, windowClass, 0x808080);
    client->waitFor([](const ClientState& s) { return s.mapped; });
    return listed(std::move(client), title, windowClass);
  }

 private:
  std::unique_ptr<TestClient> shownClient(const std::string& role, COLORREF colour) {
    auto client = std::make_unique<TestClient>(socket(), role, "mv.contract." + role, rgbOf(colour));
    client->waitFor([](const ClientState& s) { return s.mapped; });
    return client;
  }

  // Once the screen shows a new window where it was placed, corner to
  // corner; mutter moves a new window once after placing it, later on a
  // busy machine.
  Point clientCorner(TestClient& client, const std::string& title, COLORREF colour) {
    const ClientState state = client.state();
    const Point corner = placed(title, state.width, state.height);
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

  // Where the compositor put the newest window titled `title`: GNOME Shell
  // tells, bare mutter centres it.
  Point placed(const std::string& title, int width, int height) {
    if (!gnome_.desktop->capabilities().windows)
      return {(screenWidth() - width) / 2, (screenHeight() - height) / 2};
    Point at{-1, -1};
    eventually([&] {
      const std::string seen = gnome_.server.evaluate(
          "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() === '" + title +
          "').map(w => w.get_frame_rect()).map(r => `${r.x} ${r.y}`).pop() ?? ''");
      return std::sscanf(seen.c_str(), "\"%d %d\"", &at.x, &at.y) == 2;
    });
    return at;
  }

  std::string socket() const { return gnome_.server.runtimeDir() + "/" + gnome_.server.waylandDisplay(); }

  SharedGnome& gnome_;
  Desktop* desktop_;
};

std::unique_ptr<DesktopWorld> makeWorld(GnomeShell shell) {
  SharedGnome& gnome = sharedGnome(shell);
  if (!gnome.server.ok() || !gnome.desktop) return nullptr;
  return std::make_unique<GnomeWorld>(gnome);
}

}  // namespace

std::unique_ptr<DesktopWorld> makeGnomeWorld() { return makeWorld(GnomeShell::NoShell); }
std::unique_ptr<DesktopWorld> makeGnomeShellWorld() { return makeWorld(GnomeShell::WithMacrovane); }

}  // namespace mv::testing
