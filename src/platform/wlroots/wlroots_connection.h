// What the wlroots desktop binds on its Wayland connection, shared by its
// parts (input, screen, windows), and the one way they wait for the
// compositor: under a deadline, with the desktop's lock let go meanwhile.
#pragma once

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace mv::wlroots {

using Lock = std::unique_lock<std::mutex>;
using Clock = std::chrono::steady_clock;

// How long the compositor may take to answer. A compositor serves every
// client in each turn of its event loop, many times a second even when busy;
// two seconds without an answer is one that stopped (or a machine too
// loaded to use), and still short enough for the user to be told soon.
inline constexpr auto kAnswerDeadline = std::chrono::seconds(2);

// An output's place in the layout, in logical pixels: from xdg-output
// (wl_output gives no position), else from its mode and scale.
struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::uint32_t name = 0;  // the global's name: how an output is found again after a dispatch
  int x = 0, y = 0;
  int pixelWidth = 0, pixelHeight = 0;
  int scale = 1;
  int logicalWidth = 0, logicalHeight = 0;
  int width() const { return logicalWidth > 0 ? logicalWidth : pixelWidth / (scale > 0 ? scale : 1); }
  int height() const { return logicalHeight > 0 ? logicalHeight : pixelHeight / (scale > 0 ? scale : 1); }
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width() && py < y + height(); }
};

enum class Waited { Done, TimedOut, Failed };

// Every use of its state, and every dispatch of its events, is under the
// desktop's lock; the waits below let that lock go while they poll.
struct Connection {
  Connection() = default;
  // Frees every proxy it holds and disconnects.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  std::uint32_t seatCapabilities = 0;
  wl_shm* shm = nullptr;
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  // Optional: for reading the pointer's place.
  wl_compositor* compositor = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  // Held by pointer: each is its listener's data. A dispatch may add or
  // remove one: hold a name across it, never a pointer.
  std::vector<std::unique_ptr<Output>> outputs;
  zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
  zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  // Bound by the window list itself, whose listener must be there before
  // the compositor announces the windows that exist already.
  std::uint32_t toplevelsName = 0, toplevelsVersion = 0;
  zwlr_foreign_toplevel_manager_v1* toplevels = nullptr;

  // The output with this global name; null once it is gone.
  Output* output(std::uint32_t name) const;

  // The bounding box of every output.
  struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Box layout() const {
    Box box;
    bool first = true;
    for (const auto& o : outputs) {
      if (o->width() <= 0 || o->height() <= 0) continue;
      Box b{o->x, o->y, o->x + o->width(), o->y + o->height()};
      if (first) box = b, first = false;
      box.left = std::min(box.left, b.left), box.top = std::min(box.top, b.top);
      box.right = std::max(box.right, b.right), box.bottom = std::max(box.bottom, b.bottom);
    }
    return box;
  }

  // The one wait: sends what is queued, then dispatches the compositor's
  // events until `done` holds or `deadline` passes. `lock`, when it holds
  // the desktop's lock, is let go while polling and held while dispatching
  // and asking `done`; another thread's dispatch may be the one that makes
  // `done` true. Failed: the connection broke.
  Waited dispatchUntil(Lock& lock, Clock::time_point deadline, const std::function<bool()>& done);
  // Until `done` holds, within kAnswerDeadline; when that passes, reports
  // the desktop lost (naming `what`, the wait) and returns false.
  bool await(Lock& lock, const std::function<bool()>& done, const char* what);
  // Until the compositor has handled everything sent before it.
  bool roundtrip(Lock& lock, const char* what);
  // Until everything queued is sent, reading events while the socket is
  // full (the compositor may be waiting for us to read).
  bool flush(Lock& lock, const char* what);
};

}  // namespace mv::wlroots
