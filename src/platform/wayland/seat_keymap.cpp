// Reads the seat's keymap from the keymap event of a short-lived wl_keyboard.
#include "platform/wayland/seat_keymap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace mv::wayland {

namespace {

void onKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  auto* text = static_cast<std::string*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      text->assign(static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size));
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

std::string seatKeymapText(wl_display* display, wl_seat* seat) {
  std::string text;
  wl_keyboard* keyboard = wl_seat_get_keyboard(seat);
  wl_keyboard_add_listener(keyboard, &kKeyboardListener, &text);
  wl_display_roundtrip(display);
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(keyboard);
  else
    wl_keyboard_destroy(keyboard);
  return text;
}

}  // namespace mv::wayland
