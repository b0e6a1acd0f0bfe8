// A private headless GNOME compositor for tests: its own runtime directory,
// session bus, PipeWire and WirePlumber, and mutter or GNOME Shell with one
// virtual monitor; the keyboard layout comes from a stand-in locale service
// on a private system bus, as mutter reads it. Gone on destruction.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mv::testing {

// Bare mutter, or GNOME Shell with the tests' own extension (no overview,
// Eval open) and, with `WithMacrovane`, Macrovane's extension from the build.
enum class GnomeShell { NoShell, Bare, WithMacrovane };

class GnomeServer {
 public:
  explicit GnomeServer(const std::string& layout = "us", const std::string& monitor = "1280x720",
                       GnomeShell shell = GnomeShell::NoShell);
  ~GnomeServer();
  GnomeServer(const GnomeServer&) = delete;
  GnomeServer& operator=(const GnomeServer&) = delete;

  bool ok() const { return ok_; }
  const std::string& runtimeDir() const { return runtimeDir_; }
  const std::string& waylandDisplay() const { return display_; }
  const std::string& busAddress() const { return bus_; }
  pid_t compositorPid() const { return compositor_; }
  // Points this process's session bus, runtime directory and Wayland
  // display at the server, for a desktop opened in-process.
  void enter() const;
  // Starts a program in the server's session (no X display); its output
  // goes to `outputFile`, its errors to `errorFile`, when given.
  pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
              const std::string& outputFile = "", const std::string& errorFile = "") const;
  // Stops mutter as a hung compositor is (SIGSTOP), once it has stopped
  // whole: false when it could not be. continueCompositor lets it go on.
  bool stopCompositor() const;
  void continueCompositor() const;
  // A JavaScript expression evaluated in GNOME Shell, as its text; empty
  // when it failed. Shell servers only.
  std::string evaluate(const std::string& expression) const;

 private:
  pid_t start(const std::vector<std::string>& argv, const std::string& logName) const;
  bool waitForFile(const std::string& path, pid_t child) const;
  bool waitForService(const char* name, pid_t child) const;

  std::string runtimeDir_, display_, bus_, systemBus_;
  std::vector<pid_t> children_;  // in start order
  pid_t compositor_ = -1;
  bool ok_ = false;
};

}  // namespace mv::testing
