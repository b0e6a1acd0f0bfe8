// The client's thread owns every Wayland object; the test reads a copy of
// the state and posts the one command (close) through an eventfd.
#include "test_client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "xdg-shell-client.h"

namespace mv::testing {

struct TestClient::Impl {
  std::string socket, title, appId;
  std::uint32_t colour = 0;
  std::mutex mutex;
  std::condition_variable changed;
  ClientState state;
  std::atomic<bool> stop{false}, closeAsked{false}, syncAsked{false}, repaintAsked{false};
  std::atomic<std::uint32_t> newColour{0};
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::thread thread;

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_callback* frame = nullptr;  // the newest frame's, until it is done
  std::vector<wl_buffer*> buffers;
  int pendingWidth = 0, pendingHeight = 0;
  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = nullptr;
  xkb_state* xkbState = nullptr;

  void run();
  void setUp();
  void paint(int width, int height);
  void closeWindow();
  template <typename F>
  void update(F f) {
    {
      std::lock_guard lock(mutex);
      f(state);
    }
    changed.notify_all();
  }
};

namespace {

using Impl = TestClient::Impl;
Impl* self(void* data) { return static_cast<Impl*>(data); }

void onPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBaseListener = {onPing};

void onToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
  self(data)->pendingWidth = width, self(data)->pendingHeight = height;
}
void onToplevelClose(void*, xdg_toplevel*) {}
void onConfigureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void onWmCapabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener kToplevelListener = {onToplevelConfigure, onToplevelClose, onConfigureBounds,
                                                     onWmCapabilities};

void onFrameDone(void* data, wl_callback* callback, std::uint32_t) {
  wl_callback_destroy(callback);
  self(data)->frame = nullptr;
  self(data)->update([](ClientState& s) { s.mapped = true; });
}
constexpr wl_callback_listener kFrameListener = {onFrameDone};

void onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  Impl* c = self(data);
  xdg_surface_ack_configure(surface, serial);
  const bool sized = c->pendingWidth > 0 && c->pendingHeight > 0;
  c->paint(sized ? c->pendingWidth : 300, sized ? c->pendingHeight : 200);
  if (sized) c->update([](ClientState& s) { s.sized = true; });
}
constexpr xdg_surface_listener kSurfaceListener = {onSurfaceConfigure};

void onKeymap(void* data, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t size) {
  Impl* c = self(data);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  xkb_keymap* keymap = xkb_keymap_new_from_string(c->xkb, static_cast<const char*>(map),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  if (!keymap) return;
  if (c->xkbState) xkb_state_unref(c->xkbState);
  if (c->keymap) xkb_keymap_unref(c->keymap);
  c->keymap = keymap;
  c->xkbState = xkb_state_new(keymap);
}
void onEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array* keys) {
  std::vector<std::uint32_t> down(
      static_cast<std::uint32_t*>(keys->data),
      static_cast<std::uint32_t*>(keys->data) + keys->size / sizeof(std::uint32_t));
  self(data)->update([&](ClientState& s) { s.focused = true, s.keysDown = down; });
}
void onLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  self(data)->update([](ClientState& s) { s.focused = false, s.keysDown.clear(); });
}
void onKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t pressed) {
  Impl* c = self(data);
  std::string text;
  if (pressed && c->xkbState) {
    char utf8[16] = {};
    xkb_state_key_get_utf8(c->xkbState, key + 8, utf8, sizeof utf8);
    text = utf8;
  }
  c->update([&](ClientState& s) {
    if (pressed) {
      s.keys.push_back(key);
      s.keysDown.push_back(key);
      s.text += text;
    } else {
      s.keysDown.erase(std::remove(s.keysDown.begin(), s.keysDown.end(), key), s.keysDown.end());
    }
  });
}
void onModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                 std::uint32_t locked, std::uint32_t group) {
  Impl* c = self(data);
  if (c->xkbState) xkb_state_update_mask(c->xkbState, depressed, latched, locked, 0, 0, group);
  c->update([&](ClientState& s) { s.modsDepressed = depressed; });
}
void onRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
constexpr wl_keyboard_listener kKeyboardListener = {onKeymap, onEnter,     onLeave,
                                                    onKey,    onModifiers, onRepeatInfo};

void onPointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  self(data)->update(
      [&](ClientState& s) { s.pointerX = wl_fixed_to_int(x), s.pointerY = wl_fixed_to_int(y); });
}
void onPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
  self(data)->update([](ClientState& s) { s.pointerX = s.pointerY = -1; });
}
void onMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  self(data)->update(
      [&](ClientState& s) { s.pointerX = wl_fixed_to_int(x), s.pointerY = wl_fixed_to_int(y); });
}
void onButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
              std::uint32_t state) {
  const bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
  self(data)->update([&](ClientState& s) {
    s.buttons.push_back({button, press, s.pointerX, s.pointerY});
    if (press)
      s.buttonsDown.push_back(button);
    else
      s.buttonsDown.erase(std::remove(s.buttonsDown.begin(), s.buttonsDown.end(), button),
                          s.buttonsDown.end());
  });
}
void onAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
    self(data)->update([&](ClientState& s) { s.wheel += wl_fixed_to_double(value); });
}
void onFrame(void*, wl_pointer*) {}
void onAxisSource(void*, wl_pointer*, std::uint32_t) {}
void onAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void onAxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete) {
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
    self(data)->update([&](ClientState& s) { s.wheelSteps += discrete; });
}
void onAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
constexpr wl_pointer_listener kPointerListener = {onPointerEnter, onPointerLeave, onMotion,     onButton,
                                                  onAxis,         onFrame,        onAxisSource, onAxisStop,
                                                  onAxisDiscrete, onAxisValue120};

// Devices come and go with the virtual keyboards and pointers of the desktop.
void onCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
  Impl* c = self(data);
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !c->keyboard) {
    c->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(c->keyboard, &kKeyboardListener, c);
  }
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !c->pointer) {
    c->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(c->pointer, &kPointerListener, c);
  }
}
void onSeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {onCapabilities, onSeatName};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  Impl* c = self(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0)
    c->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
    c->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat)
    c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

}  // namespace

void Impl::setUp() {
  registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, this);
  wl_display_roundtrip(display);
  xdg_wm_base_add_listener(wmBase, &kWmBaseListener, this);
  wl_seat_add_listener(seat, &kSeatListener, this);
  surface = wl_compositor_create_surface(compositor);
  xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, surface);
  xdg_surface_add_listener(xdgSurface, &kSurfaceListener, this);
  toplevel = xdg_surface_get_toplevel(xdgSurface);
  xdg_toplevel_add_listener(toplevel, &kToplevelListener, this);
  xdg_toplevel_set_title(toplevel, title.c_str());
  xdg_toplevel_set_app_id(toplevel, appId.c_str());
  wl_surface_commit(surface);
}

void Impl::paint(int width, int height) {
  const int stride = width * 4;
  const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  int fd = memfd_create("test-client", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return;
  auto* pixels = static_cast<std::uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  std::fill(pixels, pixels + size / 4, colour);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  buffers.push_back(buffer);
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, width, height);
  if (frame) wl_callback_destroy(frame);  // this frame maps the window as well
  frame = wl_surface_frame(surface);
  wl_callback_add_listener(frame, &kFrameListener, this);
  wl_surface_commit(surface);
  update([&](ClientState& s) { s.width = width, s.height = height; });
}

void Impl::closeWindow() {
  if (!toplevel) return;
  xdg_toplevel_destroy(toplevel), toplevel = nullptr;
  xdg_surface_destroy(xdgSurface), xdgSurface = nullptr;
  wl_surface_destroy(surface), surface = nullptr;
  wl_display_roundtrip(display);
  update([](ClientState& s) { s.closed = true, s.mapped = false; });
}

void Impl::run() {
  display = wl_display_connect(socket.c_str());
  if (!display) return;
  setUp();
  const int fd = wl_display_get_fd(display);
  while (!stop) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    wl_display_flush(display);
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 2, 50) > 0 && (fds[0].revents & POLLIN))
      wl_display_read_events(display);
    else
      wl_display_cancel_read(display);
    if (wl_display_dispatch_pending(display) < 0) break;
    std::uint64_t count;
    if (read(wake, &count, sizeof count) > 0) {
      if (closeAsked) closeWindow();
      if (repaintAsked.exchange(false) && surface && state.width > 0) {
        colour = newColour;
        paint(state.width, state.height);
        wl_display_flush(display);
        update([&](ClientState& s) { s.colour = colour; });
      }
      if (syncAsked.exchange(false)) {
        wl_display_roundtrip(display);
        update([](ClientState& s) { ++s.syncs; });
      }
    }
  }
  closeWindow();
  for (wl_buffer* b : buffers) wl_buffer_destroy(b);
  // Freed on our side only: the connection ends next.
  for (void* proxy :
       std::initializer_list<void*>{frame, keyboard, pointer, seat, wmBase, shm, compositor, registry})
    if (proxy) wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
  if (xkbState) xkb_state_unref(xkbState);
  if (keymap) xkb_keymap_unref(keymap);
  wl_display_disconnect(display);
}

TestClient::TestClient(const std::string& socket, const std::string& title, const std::string& appId,
                       std::uint32_t colour)
    : impl_(new Impl) {
  impl_->socket = socket, impl_->title = title, impl_->appId = appId, impl_->colour = colour;
  impl_->thread = std::thread([this] { impl_->run(); });
}

TestClient::~TestClient() {
  impl_->stop = true;
  std::uint64_t one = 1;
  if (write(impl_->wake, &one, sizeof one) < 0) {
  }
  impl_->thread.join();
  close(impl_->wake);
  xkb_context_unref(impl_->xkb);
  delete impl_;
}

ClientState TestClient::state() {
  std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

bool TestClient::waitFor(const std::function<bool(const ClientState&)>& done, int ms) {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done(impl_->state); });
}

void TestClient::repaint(std::uint32_t colour) {
  impl_->newColour = colour;
  impl_->repaintAsked = true;
  std::uint64_t one = 1;
  if (write(impl_->wake, &one, sizeof one) < 0) return;
  waitFor([colour](const ClientState& s) { return s.colour == colour; });
}

void TestClient::sync() {
  const unsigned before = state().syncs;
  impl_->syncAsked = true;
  std::uint64_t one = 1;
  if (write(impl_->wake, &one, sizeof one) < 0) return;
  waitFor([before](const ClientState& s) { return s.syncs != before; });
}

void TestClient::closeWindow() {
  impl_->closeAsked = true;
  std::uint64_t one = 1;
  if (write(impl_->wake, &one, sizeof one) < 0) return;
  waitFor([](const ClientState& s) { return s.closed; });
}

}  // namespace mv::testing
