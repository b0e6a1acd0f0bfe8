// A private headless KWin for tests: its own runtime, config, data and
// cache folders and session bus, one virtual output, the keyboard layout
// from its kxkbrc. Programs named at start get desktop entries that let
// KWin grant them its restricted interfaces. Gone on destruction.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace mv::testing {

class KdeServer {
 public:
  // `focusStealingPrevention`: KWin's level (0 none: every new window takes
  // the focus, as when the user starts it; 1 low, KWin's own default).
  explicit KdeServer(const std::string& layout = "us", const std::vector<std::string>& trusted = {},
                     const std::string& size = "1280x720", int focusStealingPrevention = 0);
  ~KdeServer();
  KdeServer(const KdeServer&) = delete;
  KdeServer& operator=(const KdeServer&) = delete;

  bool ok() const { return ok_; }
  const std::string& runtimeDir() const { return runtimeDir_; }
  const std::string& dataDir() const { return dataDir_; }
  const std::string& waylandDisplay() const { return display_; }
  pid_t compositorPid() const { return children_.size() > 1 ? children_[1] : -1; }
  // The environment a program of this session has (no X display).
  std::vector<std::string> environment() const;
  // Points this process's folders, session bus and Wayland display at the
  // server, for a desktop opened in-process.
  void enter() const;
  // Moves and sizes the window titled `title` (a script run in KWin, as a
  // user's window rule would). False when KWin did not run it.
  bool place(const std::string& title, int x, int y, int width, int height) const;
  // A JavaScript expression evaluated in KWin's scripting, as text (what
  // its print gives); "" when KWin did not run it. `window(TITLE)` in it is
  // the window of that title.
  std::string evaluate(const std::string& expression) const;
  // Starts a program in the session; its output goes to `outputFile`, its
  // errors to `errorFile`, when given.
  pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
              const std::string& outputFile = "", const std::string& errorFile = "") const;

 private:
  bool waitForFile(const std::string& path, pid_t child) const;
  GVariant* call(const char* path, const char* interface, const char* method, GVariant* args) const;
  bool runScript(const std::string& source) const;

  std::string runtimeDir_, dataDir_, display_, bus_;
  std::vector<pid_t> children_;
  mutable int evaluations_ = 0;
  bool ok_ = false;
};

}  // namespace mv::testing
