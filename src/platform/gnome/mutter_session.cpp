// The session on mutter's org.gnome.Mutter.RemoteDesktop and ScreenCast
// services, over a private bus connection (the session ends with it). A
// thread of ours makes every call and receives every signal; a caller waits
// for its answer up to a deadline, holding no lock.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop_loss.h"
#include "platform/gnome/gnome_session.h"

namespace mv::gnome {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteDesktopPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kRemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* kScreenCastPath = "/org/gnome/Mutter/ScreenCast";
constexpr const char* kCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kCastStream = "org.gnome.Mutter.ScreenCast.Stream";
// Mutter answers an input or property call from its main loop once it has
// queued the event: within a frame or two, a few hundred milliseconds on a
// loaded machine. Two seconds of silence is a compositor that stopped, and
// longer than a user would wait on a key.
constexpr milliseconds kInputWait{2000};
// Setting a session up makes mutter create devices and PipeWire streams.
constexpr milliseconds kSetUpWait{5000};
// Stopping at the end: the session ends with our connection either way.
constexpr milliseconds kStopWait{1000};
constexpr auto kStreamWait = std::chrono::seconds(5);
constexpr std::uint32_t kCursorAsMetadata = 2;

// A reply or the error's message.
struct Reply {
  struct Unref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
  };
  std::unique_ptr<GVariant, Unref> held;
  std::string error;
  GVariant* value() const { return held.get(); }
  explicit operator bool() const { return held != nullptr; }
};

// One call's answer, filled on our thread; guarded by the session's mutex.
struct Pending {
  bool done = false;
  bool timedOut = false;
  Reply reply;
};

class MutterSession : public RemoteSession {
 public:
  ~MutterSession() override;
  bool open(std::string& whyNot);

  bool key(unsigned evdevCode, bool press) override {
    return notify("NotifyKeyboardKeycode", g_variant_new("(ub)", evdevCode, press));
  }
  bool keysym(std::uint32_t sym, bool press) override {
    return notify("NotifyKeyboardKeysym", g_variant_new("(ub)", sym, press));
  }
  bool button(std::uint32_t evdevButton, bool press) override {
    return notify("NotifyPointerButton", g_variant_new("(ib)", static_cast<gint32>(evdevButton), press));
  }
  bool wheel(bool horizontal, int steps) override {
    return notify("NotifyPointerAxisDiscrete", g_variant_new("(ui)", horizontal ? 1u : 0u, steps));
  }
  bool moveTo(double x, double y) override {
    return notify("NotifyPointerMotionAbsolute", g_variant_new("(sdd)", streamPath_.c_str(), x, y));
  }
  bool nudgePointer() override {
    return notify("NotifyPointerMotionRelative", g_variant_new("(dd)", 0.0, 0.0));
  }
  std::optional<bool> numLock() override;

  std::uint32_t pipewireNode() const override {
    std::lock_guard lock(mutex_);
    return node_;
  }
  int takePipewireFd() override { return -1; }
  StreamPlace place() const override { return place_; }
  bool closed() const override {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  // A wait that runs out is reported as the desktop's loss unless told not.
  Reply call(const char* service, const std::string& path, const char* interface, const char* method,
             GVariant* args, const char* replyType, milliseconds wait = kInputWait,
             bool silenceIsLoss = true);
  Reply property(const char* service, const std::string& path, const char* interface, const char* name,
                 milliseconds wait = kInputWait);
  bool notify(const char* method, GVariant* args) {
    return static_cast<bool>(call(kRemoteDesktop, sessionPath_, kRemoteSession, method, args, nullptr));
  }
  void post(std::function<void()> job);
  static gboolean runPosted(gpointer self);
  static void onReply(GObject* bus, GAsyncResult* result, gpointer landing);
  bool connect(std::string& whyNot);
  void startThread();
  bool createSessions(std::string& whyNot);
  void subscribe();
  bool startAndWaitForStream(std::string& whyNot);
  void readPlace();
  static void onStreamAdded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* parameters, gpointer self);
  static void onClosed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       gpointer self);

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GCancellable* cancel_ = nullptr;
  std::thread thread_;
  GDBusConnection* bus_ = nullptr;
  std::string sessionPath_, castPath_, streamPath_;
  bool started_ = false;
  // Calls made and not yet answered; touched only where context_ runs.
  int inFlight_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
  bool runScheduled_ = false;
  std::vector<guint> subscriptions_;
  std::uint32_t node_ = 0;
  bool nodeSeen_ = false;
  bool closed_ = false;
  StreamPlace place_;
};

// Where a reply lands: the session outlives it (its end waits for every
// call in flight).
struct Landing {
  MutterSession* session;
  std::shared_ptr<Pending> pending;
  const char* method;
};

// Jobs run on our thread in the order posted, taken from the queue under
// the lock and run outside it.
void MutterSession::post(std::function<void()> job) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(job));
    schedule = !runScheduled_;
    runScheduled_ = true;
  }
  if (!schedule) return;
  GSource* idle = g_idle_source_new();
  g_source_set_priority(idle, G_PRIORITY_DEFAULT);
  g_source_set_callback(idle, runPosted, this, nullptr);
  g_source_attach(idle, context_);
  g_source_unref(idle);
}

gboolean MutterSession::runPosted(gpointer self) {
  auto* s = static_cast<MutterSession*>(self);
  std::deque<std::function<void()>> jobs;
  {
    std::lock_guard lock(s->mutex_);
    jobs.swap(s->posted_);
    s->runScheduled_ = false;
  }
  for (auto& job : jobs) job();
  return G_SOURCE_REMOVE;
}

void MutterSession::onReply(GObject* bus, GAsyncResult* result, gpointer landing) {
  std::unique_ptr<Landing> at(static_cast<Landing*>(landing));
  GError* error = nullptr;
  GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  MutterSession& s = *at->session;
  --s.inFlight_;
  {
    std::lock_guard lock(s.mutex_);
    Pending& p = *at->pending;
    p.reply.held.reset(value);
    if (error) {
      p.reply.error = std::string(at->method) + ": " + error->message;
      p.timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
      g_error_free(error);
    }
    p.done = true;
  }
  s.changed_.notify_all();
}

// GDBus gives up on the call at the same deadline, so that an unanswered
// call ends on our thread too.
Reply MutterSession::call(const char* service, const std::string& path, const char* interface,
                          const char* method, GVariant* args, const char* replyType, milliseconds wait,
                          bool silenceIsLoss) {
  const Clock::time_point deadline = Clock::now() + wait;
  auto pending = std::make_shared<Pending>();
  std::shared_ptr<GVariant> held(args ? g_variant_ref_sink(args) : nullptr, [](GVariant* v) {
    if (v) g_variant_unref(v);
  });
  post([this, service, path, interface, method, held, replyType, wait, pending] {
    ++inFlight_;
    g_dbus_connection_call(bus_, service, path.c_str(), interface, method, held.get(),
                           replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           static_cast<int>(wait.count()), cancel_, onReply,
                           new Landing{this, pending, method});
  });
  Reply reply;
  bool silent = false;
  {
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, deadline, [&] { return pending->done; })) {
      reply = std::move(pending->reply);
      silent = pending->timedOut;
    } else {
      reply.error = std::string(method) + ": no answer within " + std::to_string(wait.count()) + " ms";
      silent = true;
    }
  }
  if (silent && silenceIsLoss) reportDesktopLoss(std::string("mutter's answer to ") + method);
  return reply;
}

Reply MutterSession::property(const char* service, const std::string& path, const char* interface,
                              const char* name, milliseconds wait) {
  return call(service, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name),
              "(v)", wait);
}

bool MutterSession::connect(std::string& whyNot) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address) {
    bus_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (!bus_) {
    whyNot = std::string("cannot reach the session bus: ") + (error ? error->message : "no address");
    if (error) g_error_free(error);
    return false;
  }
  // Our process goes on when mutter goes: the session reports it closed.
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  return true;
}

// Our context is the thread's default there, so that the replies and
// signals of what the thread asks for arrive on it.
void MutterSession::startThread() {
  loop_ = g_main_loop_new(context_, FALSE);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

bool MutterSession::createSessions(std::string& whyNot) {
  Reply rd =
      call(kRemoteDesktop, kRemoteDesktopPath, kRemoteDesktop, "CreateSession", nullptr, "(o)", kSetUpWait);
  if (!rd) return whyNot = "GNOME's remote desktop refused a session: " + rd.error, false;
  const gchar* path = nullptr;
  g_variant_get(rd.value(), "(&o)", &path);
  sessionPath_ = path;
  Reply id = property(kRemoteDesktop, sessionPath_, kRemoteSession, "SessionId", kSetUpWait);
  if (!id) return whyNot = "GNOME's remote desktop session has no id: " + id.error, false;
  GVariant* idValue = nullptr;
  g_variant_get(id.value(), "(v)", &idValue);
  const std::string sessionId = g_variant_get_string(idValue, nullptr);
  g_variant_unref(idValue);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "remote-desktop-session-id",
                        g_variant_new_string(sessionId.c_str()));
  Reply cast = call(kScreenCast, kScreenCastPath, kScreenCast, "CreateSession",
                    g_variant_new("(a{sv})", &options), "(o)", kSetUpWait);
  if (!cast) return whyNot = "GNOME's screen cast refused a session: " + cast.error, false;
  g_variant_get(cast.value(), "(&o)", &path);
  castPath_ = path;

  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "cursor-mode", g_variant_new_uint32(kCursorAsMetadata));
  // No connector: the primary monitor.
  Reply stream = call(kScreenCast, castPath_, kCastSession, "RecordMonitor",
                      g_variant_new("(sa{sv})", "", &properties), "(o)", kSetUpWait);
  if (!stream) return whyNot = "GNOME's screen cast cannot record the monitor: " + stream.error, false;
  g_variant_get(stream.value(), "(&o)", &path);
  streamPath_ = path;
  return true;
}

void MutterSession::onStreamAdded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer self) {
  auto* s = static_cast<MutterSession*>(self);
  std::lock_guard lock(s->mutex_);
  g_variant_get(parameters, "(u)", &s->node_);
  s->nodeSeen_ = true;
  s->changed_.notify_all();
}

void MutterSession::onClosed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant*, gpointer self) {
  auto* s = static_cast<MutterSession*>(self);
  std::lock_guard lock(s->mutex_);
  s->closed_ = true;
  s->changed_.notify_all();
}

// On our thread, ahead of any later call; the ids are dropped at our end,
// once that thread has stopped.
void MutterSession::subscribe() {
  post([this] {
    const guint added = g_dbus_connection_signal_subscribe(
        bus_, kScreenCast, kCastStream, "PipeWireStreamAdded", streamPath_.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onStreamAdded, this, nullptr);
    const guint ended = g_dbus_connection_signal_subscribe(bus_, kRemoteDesktop, kRemoteSession, "Closed",
                                                           sessionPath_.c_str(), nullptr,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, onClosed, this, nullptr);
    std::lock_guard lock(mutex_);
    subscriptions_.push_back(added);
    subscriptions_.push_back(ended);
  });
}

// Starting the remote-desktop session starts its linked screen cast too.
bool MutterSession::startAndWaitForStream(std::string& whyNot) {
  subscribe();
  Reply start = call(kRemoteDesktop, sessionPath_, kRemoteSession, "Start", nullptr, nullptr, kSetUpWait);
  if (!start) return whyNot = "GNOME's remote desktop session did not start: " + start.error, false;
  started_ = true;
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, kStreamWait, [this] { return nodeSeen_ || closed_; }) || closed_)
    return whyNot = "GNOME's screen cast gave no stream", false;
  return true;
}

void MutterSession::readPlace() {
  Reply parameters = property(kScreenCast, streamPath_, kCastStream, "Parameters", kSetUpWait);
  if (!parameters) return;
  GVariant* dict = nullptr;
  g_variant_get(parameters.value(), "(v)", &dict);
  g_variant_lookup(dict, "position", "(ii)", &place_.x, &place_.y);
  g_variant_lookup(dict, "size", "(ii)", &place_.width, &place_.height);
  g_variant_unref(dict);
}

bool MutterSession::open(std::string& whyNot) {
  context_ = g_main_context_new();
  cancel_ = g_cancellable_new();
  if (!connect(whyNot)) return false;
  startThread();
  if (!createSessions(whyNot) || !startAndWaitForStream(whyNot)) return false;
  readPlace();
  return true;
}

std::optional<bool> MutterSession::numLock() {
  Reply state = property(kRemoteDesktop, sessionPath_, kRemoteSession, "NumLockState");
  if (!state) return std::nullopt;
  GVariant* value = nullptr;
  g_variant_get(state.value(), "(v)", &value);
  const bool on = g_variant_get_boolean(value);
  g_variant_unref(value);
  return on;
}

// Stopping the remote-desktop session stops the screen cast with it. No
// callback outlives us: our thread is joined first (a job or callback on it
// ends), then the signals are unsubscribed (one queued for the context is
// dropped), and every call in flight is cancelled and its reply taken here.
MutterSession::~MutterSession() {
  if (started_ && !closed())
    call(kRemoteDesktop, sessionPath_, kRemoteSession, "Stop", nullptr, nullptr, kStopWait, false);
  if (thread_.joinable()) {
    // Quit from inside the loop: a quit before the loop runs would be lost.
    GSource* idle = g_idle_source_new();
    g_source_set_callback(
        idle,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_, nullptr);
    g_source_attach(idle, context_);
    g_source_unref(idle);
    thread_.join();
  }
  {
    std::lock_guard lock(mutex_);
    posted_.clear();
  }
  for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, id);
  if (cancel_) g_cancellable_cancel(cancel_);
  if (bus_) g_dbus_connection_close(bus_, nullptr, nullptr, nullptr);
  if (context_) {
    while (inFlight_ > 0) g_main_context_iteration(context_, TRUE);
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }
  if (loop_) g_main_loop_unref(loop_);
  if (bus_) g_object_unref(bus_);
  if (cancel_) g_object_unref(cancel_);
  if (context_) g_main_context_unref(context_);
}

}  // namespace

bool mutterRemoteDesktopOffered() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kRemoteDesktop), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      static_cast<int>(kInputWait.count()), nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

std::unique_ptr<RemoteSession> openMutterSession(std::string& whyNot) {
  auto session = std::make_unique<MutterSession>();
  if (!session->open(whyNot)) return nullptr;
  return session;
}

}  // namespace mv::gnome
