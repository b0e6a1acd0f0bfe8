// What the wlroots desktop binds on its Wayland connection, shared by its
// parts (input, screen, windows). Every use is under the desktop's lock.
#pragma once

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace mv::wlroots {

// An output's place in the layout, in logical pixels: from xdg-output
// (wl_output gives no position), else from its mode and scale.
struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::uint32_t name = 0;
  int x = 0, y = 0;
  int pixelWidth = 0, pixelHeight = 0;
  int scale = 1;
  int logicalWidth = 0, logicalHeight = 0;
  int width() const { return logicalWidth > 0 ? logicalWidth : pixelWidth / (scale > 0 ? scale : 1); }
  int height() const { return logicalHeight > 0 ? logicalHeight : pixelHeight / (scale > 0 ? scale : 1); }
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width() && py < y + height(); }
};

struct Connection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  std::uint32_t seatCapabilities = 0;
  wl_shm* shm = nullptr;
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  // Optional: for reading the pointer's place.
  wl_compositor* compositor = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  // Held by pointer: each is its listener's data.
  std::vector<std::unique_ptr<Output>> outputs;
  zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
  zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  // Bound by the window list itself, whose listener must be there before
  // the compositor announces the windows that exist already.
  std::uint32_t toplevelsName = 0, toplevelsVersion = 0;
  zwlr_foreign_toplevel_manager_v1* toplevels = nullptr;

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
};

}  // namespace mv::wlroots
