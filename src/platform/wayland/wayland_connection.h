// A Wayland backend's own connection to its compositor: the globals every
// backend binds (seat, shm, outputs, and where offered the compositor and
// layer shell), and the one way its parts wait for the compositor: under a
// deadline, with the desktop's lock let go meanwhile.
#pragma once

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;

namespace mv::wayland {

using Lock = std::unique_lock<std::mutex>;
using Clock = std::chrono::steady_clock;

// How long the compositor may take to answer. A compositor serves every
// client in each turn of its event loop, many times a second even when busy;
// two seconds without an answer is one that stopped (or a machine too
// loaded to use), and still short enough for the user to be told soon.
inline constexpr auto kAnswerDeadline = std::chrono::seconds(2);

// An output's place in the layout, in logical pixels: from xdg-output
// (wl_output gives no position on some compositors), else from its
// geometry, mode and scale.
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
// desktop's lock; the waits below let that lock go while they poll. A
// backend derives from it to bind the globals only it uses.
class Connection {
 public:
  Connection() = default;
  // Frees every proxy it holds and disconnects.
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to the named display ($WAYLAND_DISPLAY when null) and learns
  // its globals, outputs and seat. False, with a one-line reason, when it
  // cannot be reached, does not answer, or has no seat, shm or output.
  bool open(const char* waylandDisplay, std::string& whyNot);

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

  // The output with this global name; null once it is gone.
  Output* output(std::uint32_t name) const;

  // The bounding box of every output.
  struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Box layout() const;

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

  // A global none of the above: the backend's to bind or leave (true when
  // bound). Called from the registry's events, under the desktop's lock.
  virtual bool bindGlobal(std::uint32_t /*name*/, const char* /*interface*/, std::uint32_t /*version*/) {
    return false;
  }
  // Every global the compositor offered, bound or not, by interface name.
  std::vector<std::string> offered;
  // Removes an unplugged output from the layout.
  void forgetOutput(std::uint32_t name);
};

// Binds at most `wanted` of what the compositor offers.
template <typename T>
T* bindGlobal(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
              std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// Frees the proxy on our side only: the compositor drops everything of a
// connection when it closes.
template <typename T>
void forget(T*& proxy) {
  if (proxy) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
  proxy = nullptr;
}

}  // namespace mv::wayland
