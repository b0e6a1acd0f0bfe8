// The registry's globals bound as they come and go; outputs placed by
// wl_output and xdg-output events, the seat's capabilities noted.
#include "platform/wlroots/wlroots_registry.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace mv::wlroots {

namespace {

// wlroots sends (0, 0) here: the position comes from xdg-output when offered.
void onOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {
  auto* o = static_cast<Output*>(data);
  if (!o->xdgOutput) o->x = x, o->y = y;
}
void onOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                  std::int32_t) {
  auto* o = static_cast<Output*>(data);
  if (flags & WL_OUTPUT_MODE_CURRENT) o->pixelWidth = width, o->pixelHeight = height;
}
void onOutputDone(void*, wl_output*) {}
void onOutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->scale = factor;
}
void onOutputName(void*, wl_output*, const char*) {}
void onOutputDescription(void*, wl_output*, const char*) {}
constexpr wl_output_listener kOutputListener = {onOutputGeometry, onOutputMode, onOutputDone,
                                                onOutputScale,    onOutputName, onOutputDescription};

void onLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto* o = static_cast<Output*>(data);
  o->x = x, o->y = y;
}
void onLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* o = static_cast<Output*>(data);
  o->logicalWidth = width, o->logicalHeight = height;
}
void onXdgOutputDone(void*, zxdg_output_v1*) {}
void onXdgOutputName(void*, zxdg_output_v1*, const char*) {}
void onXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgOutputListener = {onLogicalPosition, onLogicalSize, onXdgOutputDone,
                                                        onXdgOutputName, onXdgOutputDescription};

void attachXdgOutput(Connection& c, Output& o) {
  if (!c.xdgOutputs || o.xdgOutput) return;
  o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(c.xdgOutputs, o.output);
  zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
}

void onSeatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  static_cast<Connection*>(data)->seatCapabilities = capabilities;
}
void onSeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {onSeatCapabilities, onSeatName};

template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* c = static_cast<Connection*>(data);
  const std::string_view is(interface);
  if (is == wl_seat_interface.name && !c->seat) {
    c->seat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(c->seat, &kSeatListener, c);
  } else if (is == wl_shm_interface.name) {
    c->shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is == wl_output_interface.name) {
    auto o = std::make_unique<Output>();
    o->output = bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    o->name = name;
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    attachXdgOutput(*c, *o);
    c->outputs.push_back(std::move(o));
  } else if (is == wl_compositor_interface.name) {
    c->compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (is == zwlr_layer_shell_v1_interface.name) {
    c->layerShell = bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 1);
  } else if (is == zxdg_output_manager_v1_interface.name) {
    c->xdgOutputs =
        bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 2);
    for (auto& o : c->outputs) attachXdgOutput(*c, *o);
  } else if (is == zwp_virtual_keyboard_manager_v1_interface.name) {
    c->keyboardManager = bind<zwp_virtual_keyboard_manager_v1>(
        registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  } else if (is == zwlr_virtual_pointer_manager_v1_interface.name) {
    c->pointerManager = bind<zwlr_virtual_pointer_manager_v1>(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 2);
  } else if (is == zwlr_screencopy_manager_v1_interface.name) {
    c->screencopy =
        bind<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
  } else if (is == zwlr_foreign_toplevel_manager_v1_interface.name) {
    c->toplevelsName = name;
    c->toplevelsVersion = std::min<std::uint32_t>(version, 3);
  }
}
// An output unplugged leaves the layout.
void onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto& outputs = static_cast<Connection*>(data)->outputs;
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if ((*it)->name != name) continue;
    if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
    wl_output_destroy((*it)->output);
    outputs.erase(it);
    return;
  }
}
constexpr wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

}  // namespace

std::unique_ptr<Connection> connectToCompositor(const char* waylandDisplay, std::string& whyNot) {
  wl_display* display = wl_display_connect(waylandDisplay);
  if (!display) {
    const char* name = waylandDisplay ? waylandDisplay : std::getenv("WAYLAND_DISPLAY");
    whyNot = std::string("cannot connect to the Wayland display ") + (name ? name : "wayland-0");
    return nullptr;
  }
  auto c = std::make_unique<Connection>();
  c->display = display;
  c->registry = wl_display_get_registry(display);
  wl_registry_add_listener(c->registry, &kRegistryListener, c.get());
  // The globals, then what the outputs and the seat bound there say. Nothing
  // shares the connection yet: no lock to let go.
  Lock none;
  if (!c->roundtrip(none, "the compositor's list of globals") ||
      !c->roundtrip(none, "the compositor's description of its outputs")) {
    whyNot = "the compositor does not answer";
    return nullptr;
  }
  const char* missing = !c->seat              ? "wl_seat"
                        : !c->shm             ? "wl_shm"
                        : c->outputs.empty()  ? "wl_output"
                        : !c->keyboardManager ? "zwp_virtual_keyboard_manager_v1"
                        : !c->pointerManager  ? "zwlr_virtual_pointer_manager_v1"
                        : !c->screencopy      ? "zwlr_screencopy_manager_v1"
                        : !c->toplevelsName   ? "zwlr_foreign_toplevel_manager_v1"
                                              : nullptr;
  if (missing) {
    whyNot = std::string("the compositor offers no ") + missing;
    return nullptr;
  }
  return c;
}

}  // namespace mv::wlroots
