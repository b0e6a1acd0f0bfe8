// The connection every Wayland backend makes: the registry's globals bound
// as they come and go, outputs placed by wl_output and xdg-output events,
// the seat's capabilities noted; and waiting for the compositor under a
// deadline, with libwayland's threaded read (prepare, poll, read) and the
// poll outside the desktop's lock, so that no caller ever waits on a
// compositor that stopped answering.
#include "platform/wayland/wayland_connection.h"

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/desktop_loss.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace mv::wayland {

namespace {

void onSyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
constexpr wl_callback_listener kSyncListener = {onSyncDone};

// Lets the lock go, if held, for the life of this object.
class Released {
 public:
  explicit Released(Lock& lock) : lock_(lock), held_(lock.owns_lock()) {
    if (held_) lock_.unlock();
  }
  ~Released() {
    if (held_) lock_.lock();
  }
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;

 private:
  Lock& lock_;
  bool held_;
};

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60000));
}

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

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* c = static_cast<Connection*>(data);
  const std::string_view is(interface);
  c->offered.emplace_back(is);
  if (is == wl_seat_interface.name && !c->seat) {
    c->seat = bindGlobal<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(c->seat, &kSeatListener, c);
  } else if (is == wl_shm_interface.name) {
    c->shm = bindGlobal<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is == wl_output_interface.name) {
    auto o = std::make_unique<Output>();
    o->output = bindGlobal<wl_output>(registry, name, &wl_output_interface, version, 2);
    o->name = name;
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    attachXdgOutput(*c, *o);
    c->outputs.push_back(std::move(o));
  } else if (is == wl_compositor_interface.name) {
    c->compositor = bindGlobal<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (is == zwlr_layer_shell_v1_interface.name) {
    c->layerShell =
        bindGlobal<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 1);
  } else if (is == zxdg_output_manager_v1_interface.name) {
    c->xdgOutputs =
        bindGlobal<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 2);
    for (auto& o : c->outputs) attachXdgOutput(*c, *o);
  } else {
    c->bindGlobal(name, interface, version);
  }
}
void onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  static_cast<Connection*>(data)->forgetOutput(name);
}
constexpr wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

}  // namespace

Connection::~Connection() {
  for (auto& o : outputs) {
    forget(o->xdgOutput);
    forget(o->output);
  }
  forget(layerShell);
  forget(compositor);
  forget(xdgOutputs);
  forget(shm);
  forget(seat);
  forget(registry);
  if (display) wl_display_disconnect(display);
}

bool Connection::open(const char* waylandDisplay, std::string& whyNot) {
  display = wl_display_connect(waylandDisplay);
  if (!display) {
    const char* name = waylandDisplay ? waylandDisplay : std::getenv("WAYLAND_DISPLAY");
    whyNot = std::string("cannot connect to the Wayland display ") + (name ? name : "wayland-0");
    return false;
  }
  registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, this);
  // The globals, then what the outputs and the seat bound there say. Nothing
  // shares the connection yet: no lock to let go.
  Lock none;
  if (!roundtrip(none, "the compositor's list of globals") ||
      !roundtrip(none, "the compositor's description of its outputs")) {
    whyNot = "the compositor does not answer";
    return false;
  }
  const char* missing = !seat ? "wl_seat" : !shm ? "wl_shm" : outputs.empty() ? "wl_output" : nullptr;
  if (missing) {
    whyNot = std::string("the compositor offers no ") + missing;
    return false;
  }
  return true;
}

void Connection::forgetOutput(std::uint32_t name) {
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if ((*it)->name != name) continue;
    forget((*it)->xdgOutput);
    forget((*it)->output);
    outputs.erase(it);
    return;
  }
}

Output* Connection::output(std::uint32_t name) const {
  for (const auto& o : outputs)
    if (o->name == name) return o.get();
  return nullptr;
}

Connection::Box Connection::layout() const {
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

// Only a thread that has prepared to read may read, and the socket is read
// only once every prepared thread reads or cancels: events meant for one
// waiter wake its poll even when another thread dispatches them.
Waited Connection::dispatchUntil(Lock& lock, Clock::time_point deadline, const std::function<bool()>& done) {
  const int fd = wl_display_get_fd(display);
  for (;;) {
    if (wl_display_dispatch_pending(display) < 0) return Waited::Failed;
    if (done()) return Waited::Done;
    if (Clock::now() >= deadline) return Waited::TimedOut;
    if (wl_display_prepare_read(display) != 0) continue;  // events came in meanwhile
    pollfd p{fd, POLLIN, 0};
    if (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) {
        wl_display_cancel_read(display);
        return Waited::Failed;
      }
      p.events |= POLLOUT;  // the rest goes when the socket has room
    }
    int read = 0;
    {
      Released released(lock);
      if (poll(&p, 1, msUntil(deadline)) > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP)))
        read = wl_display_read_events(display);
      else
        wl_display_cancel_read(display);
    }
    if (read < 0) return Waited::Failed;
  }
}

bool Connection::await(Lock& lock, const std::function<bool()>& done, const char* what) {
  switch (dispatchUntil(lock, Clock::now() + kAnswerDeadline, done)) {
    case Waited::Done:
      return true;
    case Waited::Failed:
      return false;
    case Waited::TimedOut:
      break;
  }
  // The handler may end the process, or call back into the desktop.
  Released released(lock);
  reportDesktopLoss(what);
  return false;
}

bool Connection::roundtrip(Lock& lock, const char* what) {
  bool answered = false;
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &kSyncListener, &answered);
  const bool ok = await(
      lock, [&] { return answered; }, what);
  wl_callback_destroy(callback);
  return ok;
}

bool Connection::flush(Lock& lock, const char* what) {
  bool sent = false;
  const auto ended = [&] {
    sent = wl_display_flush(display) >= 0;
    return sent || errno != EAGAIN;
  };
  return await(lock, ended, what) && sent;
}

}  // namespace mv::wayland
