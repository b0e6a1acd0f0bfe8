// One overlay surface per output, anchored to every edge and ignoring
// exclusive zones, so that together they cover the layout; a memfd fresh
// from ftruncate is all zeros, a fully transparent ARGB buffer.
#include "platform/wlroots/wlroots_cursor.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "wlr-layer-shell-unstable-v1-client.h"

namespace mv::wlroots {

namespace {

// Long enough for a compositor to map a surface and send the enter event.
constexpr int kWaitMs = 250;

struct Probe {
  const Output* output = nullptr;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  wl_buffer* buffer = nullptr;
  std::uint32_t serial = 0, width = 0, height = 0;
  bool configured = false, acked = false;
};

void onConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                 std::uint32_t height) {
  auto* p = static_cast<Probe*>(data);
  p->serial = serial, p->width = width, p->height = height, p->configured = true;
}
void onClosed(void*, zwlr_layer_surface_v1*) {}
constexpr zwlr_layer_surface_v1_listener kLayerListener = {onConfigure, onClosed};

void onEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  static_cast<CursorReader*>(data)->entered(surface, wl_fixed_to_int(x), wl_fixed_to_int(y));
}
void onLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void onMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void onButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void onFrame(void*, wl_pointer*) {}
void onAxisSource(void*, wl_pointer*, std::uint32_t) {}
void onAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void onAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void onAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
constexpr wl_pointer_listener kPointerListener = {onEnter,        onLeave,       onMotion,     onButton,
                                                  onAxis,         onFrame,       onAxisSource, onAxisStop,
                                                  onAxisDiscrete, onAxisValue120};

wl_buffer* transparentBuffer(wl_shm* shm, std::uint32_t width, std::uint32_t height) {
  const std::size_t size = std::size_t{width} * height * 4;
  int fd = memfd_create("macrovane-cursor", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  wl_buffer* buffer = nullptr;
  if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(width),
                                       static_cast<std::int32_t>(height),
                                       static_cast<std::int32_t>(width * 4), WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
  }
  close(fd);
  return buffer;
}

}  // namespace

CursorReader::~CursorReader() {
  if (pointer_) wl_pointer_release(pointer_);
}

void CursorReader::entered(wl_surface* surface, int x, int y) {
  enteredSurface_ = surface, enteredX_ = x, enteredY_ = y;
}

std::optional<Point> CursorReader::read() {
  if (!available()) return std::nullopt;
  // A seat that never had a pointer must not be asked for one.
  if (!pointer_ && (c_.seatCapabilities & WL_SEAT_CAPABILITY_POINTER)) {
    pointer_ = wl_seat_get_pointer(c_.seat);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  }
  if (!pointer_) return std::nullopt;
  std::vector<Probe> probes(c_.outputs.size());
  for (std::size_t i = 0; i < probes.size(); ++i) {
    Probe& p = probes[i];
    p.output = c_.outputs[i].get();
    p.surface = wl_compositor_create_surface(c_.compositor);
    p.layer = zwlr_layer_shell_v1_get_layer_surface(c_.layerShell, p.surface, p.output->output,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "macrovane-cursor");
    zwlr_layer_surface_v1_add_listener(p.layer, &kLayerListener, &p);
    zwlr_layer_surface_v1_set_anchor(
        p.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                     ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(p.layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(p.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(p.layer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(p.surface);
  }
  enteredSurface_ = nullptr;
  std::optional<Point> found;
  const auto start = std::chrono::steady_clock::now();
  while (!found && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kWaitMs)) {
    if (wl_display_roundtrip(c_.display) < 0) break;
    for (Probe& p : probes) {
      if (p.configured && !p.acked && p.width && p.height) {
        zwlr_layer_surface_v1_ack_configure(p.layer, p.serial);
        p.buffer = transparentBuffer(c_.shm, p.width, p.height);
        wl_surface_attach(p.surface, p.buffer, 0, 0);
        wl_surface_damage(p.surface, 0, 0, static_cast<std::int32_t>(p.width),
                          static_cast<std::int32_t>(p.height));
        wl_surface_commit(p.surface);
        p.acked = true;
      }
      if (enteredSurface_ && enteredSurface_ == p.surface)
        found = Point{p.output->x + enteredX_, p.output->y + enteredY_};
    }
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (Probe& p : probes) {
    zwlr_layer_surface_v1_destroy(p.layer);
    wl_surface_destroy(p.surface);
    if (p.buffer) wl_buffer_destroy(p.buffer);
  }
  wl_display_roundtrip(c_.display);
  return found;
}

}  // namespace mv::wlroots
