// Reads mutter's keymap as any Wayland client gets it. Mutter 43 ends when a
// client asks a seat that has no keyboard for one, so the capability is
// awaited first: the seat has one once our session's first key arrived.
#include "platform/gnome/gnome_keymap.h"

#include <wayland-client.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/wayland/seat_keymap.h"

namespace mv::gnome {

namespace {

struct Seat {
  wl_seat* seat = nullptr;
  std::uint32_t capabilities = 0;
};

void onCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  static_cast<Seat*>(data)->capabilities = capabilities;
}
void onName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {onCapabilities, onName};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* s = static_cast<Seat*>(data);
  if (std::string_view(interface) != wl_seat_interface.name || s->seat) return;
  s->seat =
      static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
  wl_seat_add_listener(s->seat, &kSeatListener, s);
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

}  // namespace

std::string compositorKeymapText(const char* waylandDisplay, int waitMs) {
  wl_display* display = wl_display_connect(waylandDisplay);
  if (!display) return {};
  Seat s;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &s);
  const bool answered = wayland::roundtripWithin(display, wayland::kStartAnswerDeadline) &&
                        wayland::roundtripWithin(display, wayland::kStartAnswerDeadline);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // The pointer too: a client that binds its pointer late sees no motion
  // made before.
  const std::uint32_t wanted = WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER;
  while (answered && s.seat && (s.capabilities & wanted) != wanted &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!wayland::roundtripWithin(display, wayland::kStartAnswerDeadline)) break;
  }
  std::string keymap;
  if (answered && s.seat && (s.capabilities & WL_SEAT_CAPABILITY_KEYBOARD))
    keymap = wayland::seatKeymapText(display, s.seat);
  wl_display_disconnect(display);
  return keymap;
}

std::shared_ptr<XkbLayout> compositorLayout(const char* waylandDisplay, int waitMs) {
  return XkbLayout::fromText(compositorKeymapText(waylandDisplay, waitMs));
}

}  // namespace mv::gnome
