// Starts Xvfb with -displayfd, reads back the display number it chose, and
// waits for openbox to announce itself through _NET_SUPPORTING_WM_CHECK.
#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace mv::testing {

namespace {

constexpr int kStartTimeoutMs = 10000;

pid_t spawn(const std::string& display, const char* const argv[], int keepFd = -1) {
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // A test that crashes or is killed takes its server along.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, STDIN_FILENO);
  dup2(devnull, STDOUT_FILENO);
  dup2(devnull, STDERR_FILENO);
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keepFd) close(fd);
  execvp(argv[0], const_cast<char* const*>(argv));
  _exit(127);
}

void terminate(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// The supporting window must still exist: openbox leaves the root property behind.
bool windowManagerRunning(Display* display) {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  Window support = None;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                         &items, &after, &data) == Success &&
      items == 1)
    support = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  bool alive = false;
  if (support && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    for (unsigned i = 0; i < count; ++i) alive = alive || children[i] == support;
  if (children) XFree(children);
  return alive;
}

bool hasWmState(Display* display, Window w) {
  Atom wmState = XInternAtom(display, "WM_STATE", False);
  Atom type = None;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, w, wmState, 0, 2, False, AnyPropertyType, &type, &format, &items, &after,
                     &data);
  if (data) XFree(data);
  return type != None;
}

// openbox announces itself before it manages windows: map a probe window
// (again and again, early map requests get lost) until it is managed.
bool waitUntilManaging(Display* display) {
  Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  bool managed = false;
  for (int waited = 0; waited < kStartTimeoutMs && !managed; waited += 20) {
    if (waited % 400 == 0) XMapWindow(display, probe);
    XSync(display, False);
    managed = hasWmState(display, probe);
    if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XDestroyWindow(display, probe);
  XSync(display, False);
  return managed;
}

}  // namespace

XServer::XServer(XServerOptions options) {
  ok_ = startServer(options) && (!options.windowManager || startWindowManager());
}

XServer::~XServer() {
  stopWindowManager();
  terminate(server_);
  terminate(host_);
}

void XServer::crash() {
  if (server_ <= 0) return;
  kill(server_, SIGKILL);
  waitpid(server_, nullptr, 0);
  server_ = -1;
}

namespace {

// Starts a server that reports its display number on the descriptor named
// by the "{fd}" argument; its display name, or "" when none came.
std::string startWithDisplayFd(const std::string& display, std::vector<std::string> args, pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  for (std::string& a : args)
    if (a == "{fd}") a = std::to_string(fds[1]);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  pid = spawn(display, argv.data(), fds[1]);
  close(fds[1]);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  char c;
  while (poll(&pfd, 1, kStartTimeoutMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}

}  // namespace

bool XServer::startServer(const XServerOptions& options) {
  const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
  const std::string depth = std::to_string(options.depth);
  if (!options.resizable) {
    display_ = startWithDisplayFd(
        "",
        {"Xvfb", "-displayfd", "{fd}", "-screen", "0", size + "x" + depth, "-nolisten", "tcp", "-noreset"},
        server_);
    return !display_.empty();
  }
  const std::string host = startWithDisplayFd(
      "",
      {"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1600x1200x" + depth, "-nolisten", "tcp", "-noreset"},
      host_);
  if (host.empty()) return false;
  display_ = startWithDisplayFd(host,
                                {"Xephyr", "-displayfd", "{fd}", "-screen", size + "x" + depth, "-resizeable",
                                 "-nolisten", "tcp", "-noreset"},
                                server_);
  return !display_.empty();
}

bool XServer::startWindowManager() {
  if (windowManager_ > 0) return true;
  const char* argv[] = {"openbox", "--sm-disable", nullptr};
  windowManager_ = spawn(display_, argv);
  Display* display = XOpenDisplay(display_.c_str());
  if (!display) return false;
  bool up = false;
  for (int waited = 0; waited < kStartTimeoutMs && !up; waited += 20) {
    up = windowManagerRunning(display);
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  up = up && waitUntilManaging(display);
  XCloseDisplay(display);
  return up;
}

void XServer::stopWindowManager() {
  if (windowManager_ <= 0) return;
  terminate(windowManager_);
  // The supporting window goes with openbox; wait so the next client sees no manager.
  if (Display* display = XOpenDisplay(display_.c_str())) {
    for (int i = 0; i < 200 && windowManagerRunning(display); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XCloseDisplay(display);
  }
}

int XServer::run(const std::string& command) const {
  std::string line = "DISPLAY=" + display_ + " " + command;
  int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mv::testing
