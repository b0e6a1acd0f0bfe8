// Reads the seat's keymap from the keymap event of a short-lived wl_keyboard,
// and the bounded round trip start-up waits with.
#include "platform/wayland/seat_keymap.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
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

void onSyncDone(void* data, wl_callback* callback, std::uint32_t) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}
constexpr wl_callback_listener kSyncListener = {onSyncDone};

}  // namespace

bool roundtripWithin(wl_display* display, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kSyncListener, &done);
  // An answer that comes after we gave up is dropped with the callback.
  const auto giveUp = [&] {
    if (!done) wl_callback_destroy(sync);
    return false;
  };
  while (!done) {
    while (wl_display_prepare_read(display) != 0)
      if (wl_display_dispatch_pending(display) < 0) return giveUp();
    if (done) {
      wl_display_cancel_read(display);
      break;
    }
    wl_display_flush(display);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
    if (ready <= 0) {
      wl_display_cancel_read(display);
      if (ready < 0 && errno == EINTR) continue;
      return giveUp();
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return giveUp();
  }
  return true;
}

std::string seatKeymapText(wl_display* display, wl_seat* seat) {
  std::string text;
  wl_keyboard* keyboard = wl_seat_get_keyboard(seat);
  wl_keyboard_add_listener(keyboard, &kKeyboardListener, &text);
  roundtripWithin(display, kStartAnswerDeadline);
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(keyboard);
  else
    wl_keyboard_destroy(keyboard);
  return text;
}

}  // namespace mv::wayland
