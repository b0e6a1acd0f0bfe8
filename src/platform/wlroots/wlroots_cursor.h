// Where the pointer is, which no protocol reports: a transparent overlay
// surface over every output is mapped for an instant, and the compositor's
// pointer enter event says where the pointer is on it.
#pragma once

#include <optional>

#include "platform/desktop.h"
#include "platform/wlroots/wlroots_connection.h"

namespace mv::wlroots {

class CursorReader {
 public:
  explicit CursorReader(Connection& connection) : c_(connection) {}
  ~CursorReader();
  CursorReader(const CursorReader&) = delete;
  CursorReader& operator=(const CursorReader&) = delete;

  // Needs wl_compositor and zwlr_layer_shell_v1.
  bool available() const { return c_.compositor && c_.layerShell; }
  // The pointer's place in the layout; none when no enter came in time.
  std::optional<Point> read();

  // From the pointer's events.
  void entered(wl_surface* surface, int x, int y);

 private:
  Connection& c_;
  wl_pointer* pointer_ = nullptr;
  wl_surface* enteredSurface_ = nullptr;
  int enteredX_ = 0, enteredY_ = 0;
};

}  // namespace mv::wlroots
