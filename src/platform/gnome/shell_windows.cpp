// Calls to the extension's org.macrovane.Shell object, which GNOME Shell
// exports under its own bus name, over a private connection: the shell
// keeps our windows above until that connection closes.
#include "platform/gnome/shell_windows.h"

#include "platform/desktop_loss.h"
#include "text/utf8_sequence.h"

namespace mv::gnome {

namespace {

constexpr const char* kShell = "org.gnome.Shell";
constexpr const char* kPath = "/org/macrovane/Shell";
constexpr const char* kInterface = "org.macrovane.Shell";
// The shell answers from its main loop, within a frame; two seconds of
// silence is a shell that stopped.
constexpr int kCallWaitMs = 2000;
constexpr std::uint32_t kVersion = 1;
// Bytes of text in one commit: a Wayland message holds at most 4,096.
constexpr std::size_t kCommitBytes = 2000;

}  // namespace

std::unique_ptr<ShellWindows> ShellWindows::open(std::string& whyNot) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  GDBusConnection* bus =
      address ? g_dbus_connection_new_for_address_sync(
                    address,
                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, nullptr, &error)
              : nullptr;
  g_free(address);
  if (!bus) {
    whyNot = std::string("the session bus cannot be reached: ") + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return nullptr;
  }
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  GVariant* version =
      g_dbus_connection_call_sync(bus, kShell, kPath, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", kInterface, "Version"), G_VARIANT_TYPE("(v)"),
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallWaitMs, nullptr, &error);
  std::uint32_t found = 0;
  if (version) {
    GVariant* value = nullptr;
    g_variant_get(version, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) found = g_variant_get_uint32(value);
    g_variant_unref(value);
    g_variant_unref(version);
  }
  const bool noShell = error && (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                                 g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER));
  if (error) g_error_free(error);
  if (found != kVersion) {
    g_object_unref(bus);
    const std::string without = "so {APPACTIVATE} changes nothing and a run cannot give the focus back";
    whyNot = noShell ? "mutter runs here without GNOME Shell, " + without
                     : "Macrovane's GNOME Shell extension is not on, " + without +
                           ": turn it on with \"gnome-extensions enable " + kShellExtensionUuid +
                           "\" (once newly installed, after logging in again)";
    return nullptr;
  }
  return std::unique_ptr<ShellWindows>(new ShellWindows(bus));
}

ShellWindows::~ShellWindows() {
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

GVariant* ShellWindows::call(const char* method, GVariant* args, const char* replyType) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus_, kShell, kPath, kInterface, method, args, G_VARIANT_TYPE(replyType),
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallWaitMs, nullptr, &error);
  if (error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
      reportDesktopLoss(std::string("GNOME Shell's answer to ") + method);
    g_error_free(error);
  }
  return reply;
}

std::vector<ShellWindow> ShellWindows::list() {
  std::vector<ShellWindow> windows;
  GVariant* reply = call("ListWindows", nullptr, "(a(tss))");
  if (!reply) return windows;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(a(tss))", &iter);
  guint64 id = 0;
  const gchar* title = nullptr;
  const gchar* wmClass = nullptr;
  while (g_variant_iter_next(iter, "(t&s&s)", &id, &title, &wmClass)) windows.push_back({id, title, wmClass});
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return windows;
}

WindowId ShellWindows::active() {
  GVariant* reply = call("ActiveWindow", nullptr, "(t)");
  guint64 id = 0;
  if (reply) g_variant_get(reply, "(t)", &id), g_variant_unref(reply);
  return id;
}

bool ShellWindows::activate(WindowId id) {
  GVariant* reply = call("Activate", g_variant_new("(t)", static_cast<guint64>(id)), "(b)");
  gboolean found = FALSE;
  if (reply) g_variant_get(reply, "(b)", &found), g_variant_unref(reply);
  return found;
}

std::optional<Point> ShellWindows::pointer() {
  if (noPointer_) return std::nullopt;
  GVariant* reply = call("Pointer", nullptr, "((ii))");
  if (!reply) {
    noPointer_ = true;  // asked once of an extension that cannot say
    return std::nullopt;
  }
  gint32 x = 0, y = 0;
  g_variant_get(reply, "((ii))", &x, &y);
  g_variant_unref(reply);
  return Point{x, y};
}

std::size_t ShellWindows::commitText(std::u32string_view text) {
  std::size_t committed = 0;
  while (committed < text.size() && !noCommit_) {
    std::string piece;
    std::size_t characters = 0;
    for (; committed + characters < text.size() && piece.size() < kCommitBytes - 4; ++characters)
      appendUtf8(text[committed + characters], piece);
    GVariant* reply = call("CommitText", g_variant_new("(s)", piece.c_str()), "(b)");
    if (!reply) {
      noCommit_ = true;  // asked once of an extension that cannot take text
      break;
    }
    gboolean taken = FALSE;
    g_variant_get(reply, "(b)", &taken);
    g_variant_unref(reply);
    if (!taken) break;
    committed += characters;
  }
  return committed;
}

bool ShellWindows::hasTextFocus() {
  if (noCommit_) return false;
  GVariant* reply = call("HasTextFocus", nullptr, "(b)");
  if (!reply) return !(noCommit_ = true);
  gboolean focused = FALSE;
  g_variant_get(reply, "(b)", &focused);
  g_variant_unref(reply);
  return focused;
}

bool ShellWindows::callIfOffered(const char* method, std::atomic<bool>& missing) {
  if (missing) return false;
  GVariant* reply = call(method, nullptr, "()");
  if (!reply) return !(missing = true);
  g_variant_unref(reply);
  return true;
}

bool ShellWindows::flush() { return callIfOffered("Flush", noFlush_); }

bool ShellWindows::repaint() { return callIfOffered("Repaint", noRepaint_); }

void ShellWindows::keepOwnWindowsAbove() {
  if (GVariant* reply = call("KeepCallerAbove", nullptr, "()")) g_variant_unref(reply);
}

}  // namespace mv::gnome
