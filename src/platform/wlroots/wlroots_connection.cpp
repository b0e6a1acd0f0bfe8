// Waiting for the compositor under a deadline: libwayland's threaded read
// (prepare, poll, read) with the poll outside the desktop's lock, so that
// no caller ever waits on a compositor that stopped answering.
#include "platform/wlroots/wlroots_connection.h"

#include <poll.h>

#include <cerrno>

#include "platform/desktop_loss.h"

namespace mv::wlroots {

namespace {

void onSyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
constexpr wl_callback_listener kSyncListener = {onSyncDone};

// Frees the proxy on our side only: the compositor drops everything of a
// connection when it closes.
template <typename T>
void forget(T*& proxy) {
  if (proxy) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
  proxy = nullptr;
}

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

}  // namespace

Connection::~Connection() {
  for (auto& o : outputs) {
    forget(o->xdgOutput);
    forget(o->output);
  }
  forget(toplevels);
  forget(screencopy);
  forget(pointerManager);
  forget(keyboardManager);
  forget(layerShell);
  forget(compositor);
  forget(xdgOutputs);
  forget(shm);
  forget(seat);
  forget(registry);
  if (display) wl_display_disconnect(display);
}

Output* Connection::output(std::uint32_t name) const {
  for (const auto& o : outputs)
    if (o->name == name) return o.get();
  return nullptr;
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

}  // namespace mv::wlroots
