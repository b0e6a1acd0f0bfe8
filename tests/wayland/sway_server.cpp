// Starts sway on a fresh runtime directory and waits for the Wayland
// socket it creates there (it names it wayland-N itself). A nested one
// runs as the same user as its host, so that it can reach its socket.
#include "sway_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace mv::testing {

namespace {

constexpr int kStartTimeoutMs = 10000;
// The unprivileged user sway runs as under root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

constexpr const char* kConfig =
    "xwayland disable\n"
    "output HEADLESS-1 resolution 1024x768 position 0 0\n"
    "default_border none\n"
    "default_floating_border none\n"
    "focus_follows_mouse no\n"
    "seat * fallback true\n";

std::string findSocket(const std::string& dir) {
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) found = dir + "/" + name;
    }
    closedir(d);
  }
  return found;
}

std::string findIpcSocket(const std::string& dir) {
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.rfind("sway-ipc.", 0) == 0) found = dir + "/" + name;
    }
    closedir(d);
  }
  return found;
}

void quietStdio(const std::string& outputFile) {
  int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, STDIN_FILENO);
  int out = outputFile.empty() ? devnull : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDOUT_FILENO);
  dup2(devnull, STDERR_FILENO);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
}

}  // namespace

SwayServer::SwayServer() { start(""); }

SwayServer::SwayServer(const std::string& hostSocket) {
  if (!hostSocket.empty()) start(hostSocket);
}

void SwayServer::start(const std::string& hostSocket) {
  char dirTemplate[] = "/tmp/mv-sway-XXXXXX";
  if (!mkdtemp(dirTemplate)) return;
  runtimeDir_ = dirTemplate;
  const bool root = geteuid() == 0;
  if (root && chown(runtimeDir_.c_str(), kNobody, kNogroup) != 0) return;
  chmod(runtimeDir_.c_str(), 0700);
  // The configuration lies outside the runtime directory's socket scan.
  const std::string config = runtimeDir_ + ".conf";
  std::ofstream(config) << kConfig;
  chmod(config.c_str(), 0644);

  const pid_t parent = getpid();
  sway_ = fork();
  if (sway_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    setenv("HOME", runtimeDir_.c_str(), 1);
    setenv("WLR_BACKENDS", hostSocket.empty() ? "headless" : "wayland", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    if (hostSocket.empty())
      unsetenv("WAYLAND_DISPLAY");
    else
      setenv("WAYLAND_DISPLAY", hostSocket.c_str(), 1);
    unsetenv("DISPLAY");
    quietStdio("");
    if (root) {
      // setpriv keeps the death signal that the change of user would clear.
      execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--pdeathsig=SIGKILL",
             "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
    } else {
      execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  for (int waited = 0; waited < kStartTimeoutMs; waited += 10) {
    std::string socket = findSocket(runtimeDir_);
    if (!socket.empty() && !findIpcSocket(runtimeDir_).empty()) {
      if (wl_display* d = wl_display_connect(socket.c_str())) {
        wl_display_disconnect(d);
        socket_ = socket;
        break;
      }
    }
    if (waitpid(sway_, nullptr, WNOHANG) == sway_) {
      sway_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SwayServer::~SwayServer() {
  endChild(sway_);
  if (!runtimeDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
    std::filesystem::remove(runtimeDir_ + ".conf", ignored);
  }
}

int SwayServer::command(const std::string& command) const {
  std::string line = "SWAYSOCK='" + findIpcSocket(runtimeDir_) + "' swaymsg -q '" + command + "'";
  int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t SwayServer::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                        const std::string& outputFile) const {
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
  setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
  unsetenv("DISPLAY");
  for (const std::string& assignment : environment) putenv(const_cast<char*>(assignment.c_str()));
  quietStdio(outputFile);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

int waitForExit(pid_t pid, int ms) {
  int status = 0;
  for (int waited = 0; waited <= ms; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void endChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (waitForExit(pid, 2000) != -1) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace mv::testing
