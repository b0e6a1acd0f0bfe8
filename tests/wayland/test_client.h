// A Wayland client window for tests, on a thread of its own: a toplevel
// painted one colour that records what reaches it (text through its
// keyboard and xkbcommon, keys, pointer position, buttons, wheel, focus).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mv::testing {

struct ButtonSeen {
  std::uint32_t button = 0;  // evdev code
  bool press = false;
  int x = 0, y = 0;  // surface coordinates
};

struct ClientState {
  bool mapped = false;
  bool sized = false;  // painted at a size the compositor chose
  bool focused = false;
  bool closed = false;
  int width = 0, height = 0;
  std::string text;                 // characters the keys produced
  std::vector<std::uint32_t> keys;  // evdev codes pressed, in order
  std::vector<std::uint32_t> keysDown;
  std::uint32_t modsDepressed = 0;
  int pointerX = -1, pointerY = -1;
  std::vector<ButtonSeen> buttons;
  std::vector<std::uint32_t> buttonsDown;
  double wheel = 0;  // vertical axis total
  int wheelSteps = 0;
  unsigned syncs = 0;        // round trips done for sync()
  std::uint32_t colour = 0;  // as last repainted
};

class TestClient {
 public:
  // Connects to `socket` and maps a toplevel; colour as 0x00RRGGBB.
  TestClient(const std::string& socket, const std::string& title, const std::string& appId,
             std::uint32_t colour);
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  ClientState state();
  // Waits up to `ms` until `done` holds for the state.
  bool waitFor(const std::function<bool(const ClientState&)>& done, int ms = 3000);
  // Paints the window anew in `colour` (0x00RRGGBB); returns once the new
  // frame is committed.
  void repaint(std::uint32_t colour);
  // Returns once the client has read every event the compositor sent it
  // before the call.
  void sync();
  // Destroys the toplevel (the window closes; the connection stays).
  void closeWindow();

  // The client's thread and Wayland objects.
  struct Impl;

 private:
  Impl* impl_;
};

}  // namespace mv::testing
