// Starts a session bus and KWin in order, each awaited by the socket or
// bus name it makes. KWin runs from a plain copy of its binary: Debian's
// carries a file capability that a container may not grant.
#include "kde_server.h"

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
#include <sstream>
#include <thread>

#include "platform/kde/kde_authorisation.h"
#include "sway_server.h"

namespace mv::testing {

namespace {

constexpr int kStartTimeoutMs = 30000;

[[noreturn]] void execWith(pid_t parent, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, const std::string& out,
                           const std::string& err) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  for (const std::string& assignment : environment) putenv(const_cast<char*>(assignment.c_str()));
  const int in = open("/dev/null", O_RDONLY);
  dup2(in, STDIN_FILENO);
  const auto redirect = [](int fd, const std::string& file) {
    const int target =
        file.empty() ? open("/dev/null", O_WRONLY) : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(target, fd);
  };
  redirect(STDOUT_FILENO, out);
  redirect(STDERR_FILENO, err);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

bool busNameOwned(const std::string& address, const char* name) {
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  gboolean has = FALSE;
  if (reply) g_variant_get(reply, "(b)", &has), g_variant_unref(reply);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return has;
}

}  // namespace

KdeServer::KdeServer(const std::string& layout, const std::vector<std::string>& trusted,
                     const std::string& size, int focusStealingPrevention) {
  char dirTemplate[] = "/tmp/mv-kde-XXXXXX";
  if (!mkdtemp(dirTemplate)) return;
  runtimeDir_ = dirTemplate;
  chmod(runtimeDir_.c_str(), 0700);
  dataDir_ = runtimeDir_ + "/data";
  display_ = "mv-kwin";
  bus_ = "unix:path=" + runtimeDir_ + "/bus";
  std::error_code error;
  for (const char* folder : {"/config", "/data/applications", "/cache", "/bin"})
    std::filesystem::create_directories(runtimeDir_ + folder, error);
  std::ofstream(runtimeDir_ + "/config/kxkbrc") << "[Layout]\nLayoutList=" << layout << "\nUse=true\n";
  // New windows centred, and no animations, so that the screen shows a
  // window as it is.
  std::ofstream(runtimeDir_ + "/config/kwinrc")
      << "[Windows]\nPlacement=Centered\nFocusStealingPreventionLevel=" << focusStealingPrevention << "\n";
  std::ofstream(runtimeDir_ + "/config/kdeglobals") << "[KDE]\nAnimationDurationFactor=0\n";
  int n = 0;
  for (const std::string& program : trusted) {
    const auto path = std::filesystem::canonical(program, error);
    if (error) return;
    std::ofstream(dataDir_ + "/applications/trusted-" + std::to_string(n++) + ".desktop")
        << kwinEntryText(path.string());
  }
  const std::string kwin = runtimeDir_ + "/bin/kwin_wayland";
  std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin, error);
  if (error) return;

  const pid_t parent = getpid();
  const pid_t bus = fork();
  if (bus == 0) execWith(parent, {"dbus-daemon", "--session", "--nofork", "--address=" + bus_}, {}, "", "");
  children_.push_back(bus);
  if (!waitForFile(runtimeDir_ + "/bus", bus)) return;

  const auto x = size.find('x');
  std::vector<std::string> env = environment();
  env.push_back("XKB_DEFAULT_LAYOUT=" + layout);
  std::erase(env, "WAYLAND_DISPLAY=" + display_);
  const pid_t compositor = fork();
  if (compositor == 0) {
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    execWith(parent,
             {kwin, "--virtual", "--width", size.substr(0, x), "--height", size.substr(x + 1), "--socket",
              display_, "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
             env, "", runtimeDir_ + "/kwin.log");
  }
  children_.push_back(compositor);
  if (!waitForFile(runtimeDir_ + "/" + display_, compositor)) return;
  // Its bus name comes a little after its socket.
  for (int waited = 0; waited < kStartTimeoutMs; waited += 20) {
    if (busNameOwned(bus_, "org.kde.KWin")) {
      ok_ = true;
      return;
    }
    if (waitpid(compositor, nullptr, WNOHANG) == compositor) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

KdeServer::~KdeServer() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) endChild(*it);
  if (!runtimeDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
  }
}

std::vector<std::string> KdeServer::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir_,
          "XDG_CONFIG_HOME=" + runtimeDir_ + "/config",
          "XDG_DATA_HOME=" + dataDir_,
          "XDG_CACHE_HOME=" + runtimeDir_ + "/cache",
          "HOME=" + runtimeDir_,
          "DBUS_SESSION_BUS_ADDRESS=" + bus_,
          "XDG_CURRENT_DESKTOP=KDE",
          "XDG_SESSION_TYPE=wayland",
          "WAYLAND_DISPLAY=" + display_};
}

void KdeServer::enter() const {
  for (const std::string& assignment : environment()) {
    const auto eq = assignment.find('=');
    setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
  }
  unsetenv("DISPLAY");
}

pid_t KdeServer::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                       const std::string& outputFile, const std::string& errorFile) const {
  const pid_t parent = getpid();
  std::vector<std::string> env = this->environment();
  env.insert(env.end(), environment.begin(), environment.end());
  const pid_t pid = fork();
  if (pid != 0) return pid;
  unsetenv("DISPLAY");
  execWith(parent, argv, env, outputFile, errorFile);
}

GVariant* KdeServer::call(const char* path, const char* interface, const char* method, GVariant* args) const {
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      bus_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus) return nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.kde.KWin", path, interface, method, args, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return reply;
}

// Plasma 6 renamed the window list; the scripts take either name.
constexpr const char* kWindowOf =
    "function window(title) {\n"
    "  var list = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
    "  for (var i = 0; i < list.length; ++i) if (list[i].caption === title) return list[i];\n"
    "  return null;\n"
    "}\n";

bool KdeServer::runScript(const std::string& source) const {
  const std::string script = runtimeDir_ + "/script.js";
  std::ofstream(script) << kWindowOf << source;
  GVariant* loaded = call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                          g_variant_new("(ss)", script.c_str(), "mv-test"));
  if (!loaded) return false;
  gint32 id = -1;
  g_variant_get(loaded, "(i)", &id);
  g_variant_unref(loaded);
  // Plasma 5.27 puts the script at /ID, others at /Scripting/ScriptID.
  bool ran = false;
  for (const std::string& path : {"/" + std::to_string(id), "/Scripting/Script" + std::to_string(id)}) {
    if (GVariant* reply = call(path.c_str(), "org.kde.kwin.Script", "run", nullptr)) {
      g_variant_unref(reply);
      ran = true;
      break;
    }
  }
  if (GVariant* reply =
          call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", g_variant_new("(s)", "mv-test")))
    g_variant_unref(reply);
  return ran;
}

bool KdeServer::place(const std::string& title, int x, int y, int width, int height) const {
  std::ostringstream source;
  source << "var w = window(\"" << title << "\");\n"
         << "if (w) w.frameGeometry = {x: " << x << ", y: " << y << ", width: " << width
         << ", height: " << height << "};\n";
  return runScript(source.str());
}

// print() goes to KWin's log as "js: TEXT": the answer is read back there.
std::string KdeServer::evaluate(const std::string& expression) const {
  const std::string marker = "mv-evaluated-" + std::to_string(++evaluations_) + ":";
  if (!runScript("print(\"" + marker + "\" + (" + expression + "));\n")) return {};
  for (int waited = 0; waited < 5000; waited += 20) {
    std::ifstream log(runtimeDir_ + "/kwin.log");
    std::string line;
    while (std::getline(log, line)) {
      const auto at = line.find(marker);
      if (at != std::string::npos) return line.substr(at + marker.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

bool KdeServer::waitForFile(const std::string& path, pid_t child) const {
  for (int waited = 0; waited < kStartTimeoutMs; waited += 10) {
    if (access(path.c_str(), F_OK) == 0) return true;
    if (waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace mv::testing
