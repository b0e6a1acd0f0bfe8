// Reads mutter's keymap as any Wayland client gets it. Mutter 43 ends when a
// client asks a seat that has no keyboard for one, so the capability is
// awaited first: the seat has one once our session's first key arrived.
#include "platform/gnome/gnome_keymap.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

namespace mv::gnome {

namespace {

struct Seat {
  wl_seat* seat = nullptr;
  std::uint32_t capabilities = 0;
  std::string keymap;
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

void onKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  auto* s = static_cast<Seat*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      s->keymap.assign(static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size));
      munmap(map, size);
    }
  }
  close(fd);
}
void onEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void onLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void onKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void onRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
constexpr wl_keyboard_listener kKeyboardListener = {onKeymap, onEnter,     onLeave,
                                                    onKey,    onModifiers, onRepeatInfo};

}  // namespace

std::string compositorKeymapText(const char* waylandDisplay, int waitMs) {
  wl_display* display = wl_display_connect(waylandDisplay);
  if (!display) return {};
  Seat s;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &s);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // The pointer too: a client that binds its pointer late sees no motion
  // made before.
  const std::uint32_t wanted = WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER;
  while (s.seat && (s.capabilities & wanted) != wanted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (wl_display_roundtrip(display) < 0) break;
  }
  if (s.seat && (s.capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
    wl_keyboard* keyboard = wl_seat_get_keyboard(s.seat);
    wl_keyboard_add_listener(keyboard, &kKeyboardListener, &s);
    wl_display_roundtrip(display);
    wl_keyboard_release(keyboard);
  }
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return s.keymap;
}

xkb_keymap* compositorKeymap(xkb_context* context, const char* waylandDisplay, int waitMs) {
  xkb_keymap* keymap = nullptr;
  const std::string text = compositorKeymapText(waylandDisplay, waitMs);
  if (!text.empty())
    keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
  // No names: xkbcommon reads XKB_DEFAULT_RULES, _MODEL, _LAYOUT, _VARIANT
  // and _OPTIONS, else its built-in us.
  if (!keymap) keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  return keymap;
}

}  // namespace mv::gnome
