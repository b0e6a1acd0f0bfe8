// The session on mutter's org.gnome.Mutter.RemoteDesktop and ScreenCast
// services, over a private bus connection (the session ends with it).
// Calls are synchronous; signals arrive on a GLib main context run by a
// thread of our own, never on the toolkit's main loop.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/gnome/gnome_session.h"

namespace mv::gnome {

namespace {

constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteDesktopPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kRemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* kScreenCastPath = "/org/gnome/Mutter/ScreenCast";
constexpr const char* kCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kCastStream = "org.gnome.Mutter.ScreenCast.Stream";
constexpr int kCallTimeoutMs = 5000;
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

  std::uint32_t pipewireNode() const override { return node_; }
  int takePipewireFd() override { return -1; }
  StreamPlace place() const override { return place_; }
  bool closed() const override {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  Reply call(const char* service, const std::string& path, const char* interface, const char* method,
             GVariant* args, const char* replyType);
  Reply property(const char* service, const std::string& path, const char* interface, const char* name);
  bool notify(const char* method, GVariant* args) {
    return static_cast<bool>(call(kRemoteDesktop, sessionPath_, kRemoteSession, method, args, nullptr));
  }
  bool connect(std::string& whyNot);
  bool createSessions(std::string& whyNot);
  bool startAndWaitForStream(std::string& whyNot);
  void readPlace();
  static void onStreamAdded(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* parameters, gpointer self);
  static void onClosed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       gpointer self);

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  GDBusConnection* bus_ = nullptr;
  std::string sessionPath_, castPath_, streamPath_;
  bool started_ = false;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint32_t node_ = 0;
  bool nodeSeen_ = false;
  bool closed_ = false;
  StreamPlace place_;
};

Reply MutterSession::call(const char* service, const std::string& path, const char* interface,
                          const char* method, GVariant* args, const char* replyType) {
  Reply reply;
  GError* error = nullptr;
  reply.held.reset(g_dbus_connection_call_sync(
      bus_, service, path.c_str(), interface, method, args, replyType ? G_VARIANT_TYPE(replyType) : nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error));
  if (error) {
    reply.error = std::string(method) + ": " + error->message;
    g_error_free(error);
  }
  return reply;
}

Reply MutterSession::property(const char* service, const std::string& path, const char* interface,
                              const char* name) {
  return call(service, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name),
              "(v)");
}

// The connection and the signals are made while our context is the
// thread's default, so that their callbacks run on our thread.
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

bool MutterSession::createSessions(std::string& whyNot) {
  Reply rd = call(kRemoteDesktop, kRemoteDesktopPath, kRemoteDesktop, "CreateSession", nullptr, "(o)");
  if (!rd) return whyNot = "GNOME's remote desktop refused a session: " + rd.error, false;
  const gchar* path = nullptr;
  g_variant_get(rd.value(), "(&o)", &path);
  sessionPath_ = path;
  Reply id = property(kRemoteDesktop, sessionPath_, kRemoteSession, "SessionId");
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
                    g_variant_new("(a{sv})", &options), "(o)");
  if (!cast) return whyNot = "GNOME's screen cast refused a session: " + cast.error, false;
  g_variant_get(cast.value(), "(&o)", &path);
  castPath_ = path;

  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "cursor-mode", g_variant_new_uint32(kCursorAsMetadata));
  // No connector: the primary monitor.
  Reply stream = call(kScreenCast, castPath_, kCastSession, "RecordMonitor",
                      g_variant_new("(sa{sv})", "", &properties), "(o)");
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

// Starting the remote-desktop session starts its linked screen cast too.
bool MutterSession::startAndWaitForStream(std::string& whyNot) {
  g_main_context_push_thread_default(context_);
  g_dbus_connection_signal_subscribe(bus_, kScreenCast, kCastStream, "PipeWireStreamAdded",
                                     streamPath_.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onStreamAdded,
                                     this, nullptr);
  g_dbus_connection_signal_subscribe(bus_, kRemoteDesktop, kRemoteSession, "Closed", sessionPath_.c_str(),
                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onClosed, this, nullptr);
  g_main_context_pop_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  Reply start = call(kRemoteDesktop, sessionPath_, kRemoteSession, "Start", nullptr, nullptr);
  if (!start) return whyNot = "GNOME's remote desktop session did not start: " + start.error, false;
  started_ = true;
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, kStreamWait, [this] { return nodeSeen_ || closed_; }) || closed_)
    return whyNot = "GNOME's screen cast gave no stream", false;
  return true;
}

void MutterSession::readPlace() {
  Reply parameters = property(kScreenCast, streamPath_, kCastStream, "Parameters");
  if (!parameters) return;
  GVariant* dict = nullptr;
  g_variant_get(parameters.value(), "(v)", &dict);
  g_variant_lookup(dict, "position", "(ii)", &place_.x, &place_.y);
  g_variant_lookup(dict, "size", "(ii)", &place_.width, &place_.height);
  g_variant_unref(dict);
}

bool MutterSession::open(std::string& whyNot) {
  context_ = g_main_context_new();
  if (!connect(whyNot) || !createSessions(whyNot) || !startAndWaitForStream(whyNot)) return false;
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

// Stopping the remote-desktop session stops the screen cast with it.
MutterSession::~MutterSession() {
  if (bus_) {
    if (started_ && !closed()) call(kRemoteDesktop, sessionPath_, kRemoteSession, "Stop", nullptr, nullptr);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  }
  if (loop_) {
    g_main_loop_quit(loop_);
    if (thread_.joinable()) thread_.join();
    g_main_loop_unref(loop_);
  }
  // Pending signal callbacks are dropped with the connection, before us.
  if (bus_) g_object_unref(bus_);
  if (context_) {
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }
}

}  // namespace

bool mutterRemoteDesktopOffered() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", kRemoteDesktop), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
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
