// A private headless sway for tests: its own runtime directory, the pixman
// renderer, no input devices, one 1024x768 output; run as an unprivileged
// user when the tests run as root (sway refuses root). Gone on destruction.
// Or a sway nested in another, whose outputs are windows there.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mv::testing {

class SwayServer {
 public:
  SwayServer();
  // Nested: sway's Wayland backend on the compositor at `hostSocket`, one
  // output WL-1 to start with; create_output adds WL-2, WL-3... as windows
  // on the host titled "wlroots - WL-n", and closing such a window there
  // unplugs its output.
  explicit SwayServer(const std::string& hostSocket);
  ~SwayServer();
  SwayServer(const SwayServer&) = delete;
  SwayServer& operator=(const SwayServer&) = delete;

  bool ok() const { return !socket_.empty(); }
  // The socket's absolute path, for wl_display_connect.
  const std::string& socket() const { return socket_; }
  const std::string& runtimeDir() const { return runtimeDir_; }
  // The compositor's process (a child of the test), for tests that stop it.
  pid_t pid() const { return sway_; }
  // Runs a sway command through its IPC socket; its exit status.
  int command(const std::string& command) const;
  // Starts a client program with this display in its environment (and the
  // extra variables); its output goes to `outputFile` when given.
  pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
              const std::string& outputFile = "") const;

 private:
  void start(const std::string& hostSocket);

  std::string runtimeDir_;
  std::string socket_;
  pid_t sway_ = -1;
};

// Waits up to `ms` for a child to exit; its exit status, -1 on timeout.
int waitForExit(pid_t pid, int ms);
// Ends a child started by spawn (SIGTERM, then SIGKILL) and reaps it.
void endChild(pid_t pid);

}  // namespace mv::testing
