// One overlay surface per output, anchored to every edge and ignoring
// exclusive zones, so that together they cover the layout; a memfd fresh
// from ftruncate is all zeros, a fully transparent ARGB buffer.
#include "platform/wayland/layer_cursor.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "wlr-layer-shell-unstable-v1-client.h"

namespace mv::wayland {

namespace {

// Long enough for a compositor to map a surface and send the enter event;
// not seeing one is no loss: the pointer may be on no output.
constexpr auto kEnterWait = std::chrono::milliseconds(250);

using Probe = CursorReader::Probe;

void onConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                 std::uint32_t height) {
  auto* p = static_cast<Probe*>(data);
  p->serial = serial, p->width = width, p->height = height, p->configured = true, p->acked = false;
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
  if (surface) entered_[surface] = Point{x, y};  // null: a surface destroyed since
}

std::optional<Point> CursorReader::read(Lock& lock) {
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
    p.outputName = c_.outputs[i]->name;
    p.surface = wl_compositor_create_surface(c_.compositor);
    p.layer = zwlr_layer_shell_v1_get_layer_surface(c_.layerShell, p.surface, c_.outputs[i]->output,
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
  // Waits for a configure to answer or an enter; the output is looked up
  // by name after each dispatch, as it may be gone.
  const auto news = [&] {
    for (const Probe& p : probes)
      if ((p.configured && !p.acked) || entered_.count(p.surface)) return true;
    return false;
  };
  std::optional<Point> found;
  const auto until = Clock::now() + kEnterWait;
  while (!found && c_.dispatchUntil(lock, until, news) == Waited::Done) {
    for (Probe& p : probes) {
      if (p.configured && !p.acked) answerConfigure(p);
      auto enter = entered_.find(p.surface);
      if (enter == entered_.end()) continue;
      if (const Output* o = c_.output(p.outputName))
        found = Point{o->x + enter->second.x, o->y + enter->second.y};
      entered_.erase(enter);
    }
  }
  for (Probe& p : probes) {
    zwlr_layer_surface_v1_destroy(p.layer);
    wl_surface_destroy(p.surface);
    entered_.erase(p.surface);
    if (p.buffer) wl_buffer_destroy(p.buffer);
  }
  // The overlays gone before the caller moves the pointer; none read when
  // the compositor stopped answering.
  if (!c_.roundtrip(lock, "a pointer read")) return std::nullopt;
  return found;
}

void CursorReader::answerConfigure(Probe& p) {
  zwlr_layer_surface_v1_ack_configure(p.layer, p.serial);
  p.acked = true;
  if (!p.width || !p.height) return;
  if (p.buffer) wl_buffer_destroy(p.buffer);  // a new size for the surface
  p.buffer = transparentBuffer(c_.shm, p.width, p.height);
  wl_surface_attach(p.surface, p.buffer, 0, 0);
  wl_surface_damage(p.surface, 0, 0, static_cast<std::int32_t>(p.width), static_cast<std::int32_t>(p.height));
  wl_surface_commit(p.surface);
}

}  // namespace mv::wayland
