// Starts the buses, PipeWire, WirePlumber and mutter in order, each awaited
// by the socket or bus name it makes; all run as the test's own user (none
// of them refuses root).
#include "gnome_server.h"

#include <errno.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sway_server.h"

namespace mv::testing {

namespace {

constexpr int kStartTimeoutMs = 15000;

void redirect(int fd, const std::string& file) {
  int target =
      file.empty() ? open("/dev/null", O_WRONLY) : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(target, fd);
}

// In the child: dies with the test, closes the test's descriptors, execs.
[[noreturn]] void execChild(pid_t parent, const std::vector<std::string>& argv, const std::string& out,
                            const std::string& err) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, STDIN_FILENO);
  redirect(STDOUT_FILENO, out);
  redirect(STDERR_FILENO, err);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Installs the extension in `from` under the data folder's extensions.
void installExtension(const std::string& from, const std::string& dataHome, const std::string& uuid) {
  const std::string to = dataHome + "/gnome-shell/extensions/" + uuid;
  std::filesystem::create_directories(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

// A connection of the test's own to the bus at `address`; null when none.
GDBusConnection* connectTo(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

void disconnect(GDBusConnection* bus) {
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

}  // namespace

GnomeServer::GnomeServer(const std::string& layout, const std::string& monitor, GnomeShell shell) {
  char dirTemplate[] = "/tmp/mv-gnome-XXXXXX";
  if (!mkdtemp(dirTemplate)) return;
  runtimeDir_ = dirTemplate;
  chmod(runtimeDir_.c_str(), 0700);
  display_ = "mv-wayland";
  bus_ = "unix:path=" + runtimeDir_ + "/bus";
  systemBus_ = "unix:path=" + runtimeDir_ + "/system-bus";

  // No animations: mutter 43 may hold back the last picture of one until
  // the screen next changes.
  const std::string settings = runtimeDir_ + "/config/glib-2.0/settings";
  std::filesystem::create_directories(settings);
  // New windows centred: a test knows where its window is without looking.
  std::ofstream keyfile(settings + "/keyfile");
  keyfile << "[org/gnome/desktop/interface]\nenable-animations=false\n"
          << "[org/gnome/mutter]\ncenter-new-windows=true\n";
  if (shell != GnomeShell::NoShell) {
    std::string enabled = "'" SHELL_TEST_EXTENSION_UUID "'";
    installExtension(SHELL_TEST_EXTENSION, runtimeDir_ + "/data", SHELL_TEST_EXTENSION_UUID);
    if (shell == GnomeShell::WithMacrovane) {
      installExtension(MACROVANE_SHELL_EXTENSION, runtimeDir_ + "/data", MACROVANE_SHELL_EXTENSION_UUID);
      enabled += ", '" MACROVANE_SHELL_EXTENSION_UUID "'";
    }
    keyfile << "[org/gnome/shell]\nenabled-extensions=[" << enabled << "]\ndisable-user-extensions=false\n"
            << "welcome-dialog-last-shown-version='999'\n";
  }
  keyfile.close();
  const pid_t bus = start({"dbus-daemon", "--session", "--nofork", "--address=" + bus_}, "");
  const pid_t system = start({"dbus-daemon", "--session", "--nofork", "--address=" + systemBus_}, "");
  if (!waitForFile(runtimeDir_ + "/bus", bus) || !waitForFile(runtimeDir_ + "/system-bus", system)) return;
  const std::string ready = runtimeDir_ + "/locale1-ready";
  const pid_t locale = start({LOCALE1_STUB, layout, ready}, "");
  if (!waitForFile(ready, locale)) return;
  const pid_t pipewire = start({"pipewire"}, "pipewire.log");
  if (!waitForFile(runtimeDir_ + "/pipewire-0", pipewire)) return;
  start({"wireplumber"}, "wireplumber.log");
  const pid_t mutter = compositor_ =
      start({shell == GnomeShell::NoShell ? "mutter" : "gnome-shell", "--headless", "--virtual-monitor",
             monitor, "--wayland", "--no-x11", "--wayland-display", display_},
            "mutter.log");
  ok_ = waitForFile(runtimeDir_ + "/" + display_, mutter) &&
        waitForService("org.gnome.Mutter.RemoteDesktop", mutter) &&
        waitForService("org.gnome.Mutter.ScreenCast", mutter) &&
        (shell == GnomeShell::NoShell || waitForFile(runtimeDir_ + "/shell-ready", mutter));
}

GnomeServer::~GnomeServer() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) endChild(*it);
  if (!runtimeDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
  }
}

void GnomeServer::enter() const {
  setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
  setenv("WAYLAND_DISPLAY", display_.c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("PIPEWIRE_REMOTE");
}

pid_t GnomeServer::start(const std::vector<std::string>& argv, const std::string& logName) const {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", runtimeDir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (runtimeDir_ + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (runtimeDir_ + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (runtimeDir_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (runtimeDir_ + "/cache").c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus_.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    enter();
    unsetenv("WAYLAND_DISPLAY");
    execChild(parent, argv, "", logName.empty() ? "" : runtimeDir_ + "/" + logName);
  }
  const_cast<std::vector<pid_t>&>(children_).push_back(pid);
  return pid;
}

pid_t GnomeServer::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::string& outputFile, const std::string& errorFile) const {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  enter();
  for (const std::string& assignment : environment) putenv(const_cast<char*>(assignment.c_str()));
  execChild(parent, argv, outputFile, errorFile);
}

// mutter is our child: its stop is awaited as its parent awaits it.
bool GnomeServer::stopCompositor() const {
  if (compositor_ <= 0 || kill(compositor_, SIGSTOP) != 0) return false;
  int status = 0;
  pid_t seen;
  while ((seen = waitpid(compositor_, &status, WUNTRACED)) < 0 && errno == EINTR) {
  }
  return seen == compositor_ && WIFSTOPPED(status);
}

void GnomeServer::continueCompositor() const {
  if (compositor_ > 0) kill(compositor_, SIGCONT);
}

std::string GnomeServer::evaluate(const std::string& expression) const {
  GDBusConnection* bus = connectTo(bus_);
  if (!bus) return {};
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                                  g_variant_new("(s)", expression.c_str()), G_VARIANT_TYPE("(bs)"),
                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
  std::string result;
  if (reply) {
    gboolean ok = FALSE;
    const gchar* text = nullptr;
    g_variant_get(reply, "(b&s)", &ok, &text);
    if (ok) result = text;
    g_variant_unref(reply);
  }
  disconnect(bus);
  return result;
}

bool GnomeServer::waitForFile(const std::string& path, pid_t child) const {
  for (int waited = 0; waited < kStartTimeoutMs; waited += 10) {
    if (access(path.c_str(), F_OK) == 0) return true;
    if (waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool GnomeServer::waitForService(const char* name, pid_t child) const {
  GDBusConnection* bus = connectTo(bus_);
  if (!bus) return false;
  bool owned = false;
  for (int waited = 0; waited < kStartTimeoutMs && !owned; waited += 20) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    gboolean has = FALSE;
    if (reply) g_variant_get(reply, "(b)", &has), g_variant_unref(reply);
    owned = has;
    if (owned || waitpid(child, nullptr, WNOHANG) == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  disconnect(bus);
  return owned;
}

}  // namespace mv::testing
