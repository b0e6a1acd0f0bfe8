// Where the pointer is, which no protocol reports: a transparent overlay
// surface over every output is mapped for an instant, and the compositor's
// pointer enter event says where the pointer is on it.
#pragma once

#include <map>
#include <optional>

#include "platform/desktop.h"
#include "platform/wayland/wayland_connection.h"

struct zwlr_layer_surface_v1;

namespace mv::wayland {

class CursorReader {
 public:
  explicit CursorReader(Connection& connection) : c_(connection) {}
  ~CursorReader();
  CursorReader(const CursorReader&) = delete;
  CursorReader& operator=(const CursorReader&) = delete;

  // Needs wl_compositor and zwlr_layer_shell_v1.
  bool available() const { return c_.compositor && c_.layerShell; }
  // The pointer's place in the layout; none when no enter came in time or
  // the compositor stopped answering. `lock` (the desktop's) is let go
  // while waiting.
  std::optional<Point> read(Lock& lock);

  // One output's overlay, by the output's global name.
  struct Probe {
    std::uint32_t outputName = 0;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_buffer* buffer = nullptr;
    std::uint32_t serial = 0, width = 0, height = 0;
    bool configured = false, acked = false;
  };
  // From the pointer's events.
  void entered(wl_surface* surface, int x, int y);

 private:
  // Acks the configure and maps the surface at the size it was given.
  void answerConfigure(Probe& probe);

  Connection& c_;
  wl_pointer* pointer_ = nullptr;
  // Enters on our overlays not yet read, by surface: two reads may run at
  // once, each with its own surfaces.
  std::map<wl_surface*, Point> entered_;
};

}  // namespace mv::wayland
