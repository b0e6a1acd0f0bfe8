// What the Wayland worlds share: the client window with the keyboard focus
// reports what reached it (text, buttons in its own coordinates, buttons
// held), read back in screen coordinates from where the world put it.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop_world.h"
#include "test_client.h"

namespace mv::testing {

// A colour as the test client paints it, 0xRRGGBB.
inline std::uint32_t rgbOf(COLORREF c) {
  return (static_cast<std::uint32_t>(redOf(c)) << 16) | (static_cast<std::uint32_t>(greenOf(c)) << 8) |
         static_cast<std::uint32_t>(blueOf(c));
}

// Polls `done` for up to four seconds.
template <typename Done>
bool eventually(Done done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class WaylandClientWorld : public DesktopWorld {
 public:
  std::string typedText(std::size_t bytes) override {
    client_->waitFor([bytes](const ClientState& s) { return s.text.size() >= bytes; });
    return client_->state().text;
  }
  std::vector<ClientButton> buttons(std::size_t count) override {
    client_->waitFor([count](const ClientState& s) { return s.buttons.size() >= count; });
    std::vector<ClientButton> seen;
    for (const ButtonSeen& b : client_->state().buttons)
      seen.push_back({evdevToButton(b.button), b.press, {origin_.x + b.x, origin_.y + b.y}});
    return seen;
  }
  bool anyButtonDown() override {
    if (!client_) return false;
    client_->sync();
    return !client_->state().buttonsDown.empty();
  }
  void closeWindow(WindowId window) override {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    it->second->closeWindow();
    eventually([&] { return desktop().windowTitle(window).empty(); });
    windows_.erase(it);
  }

 protected:
  static MouseButton evdevToButton(std::uint32_t code) {
    constexpr std::uint32_t kRight = 0x111, kMiddle = 0x112;
    return code == kMiddle ? MouseButton::Middle : code == kRight ? MouseButton::Right : MouseButton::Left;
  }

  // A shown window, once the desktop lists it under its title and class.
  WindowId listed(std::unique_ptr<TestClient> client, const std::string& title,
                  const std::string& windowClass) {
    WindowId id = 0;
    eventually([&] { return (id = findWindow(desktop(), windowClass.c_str(), title.c_str())) != 0; });
    windows_[id] = std::move(client);
    return id;
  }

  // The client with the focus, and its top left corner on the screen.
  std::unique_ptr<TestClient> client_;
  Point origin_;
  std::vector<std::unique_ptr<TestClient>> painted_;
  std::map<WindowId, std::unique_ptr<TestClient>> windows_;
};

}  // namespace mv::testing
