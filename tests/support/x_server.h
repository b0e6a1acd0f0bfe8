// A private X server for tests and benchmarks: Xvfb on a free display it
// picks itself (-displayfd), optionally with openbox, gone on destruction.
// Xvfb cannot change its screen's size; a resizable server is Xephyr, on a
// hidden Xvfb of its own, whose size `xrandr -s WxH` changes.
#pragma once

#include <sys/types.h>

#include <string>

namespace mv::testing {

struct XServerOptions {
  int width = 1024;
  int height = 768;
  int depth = 24;
  bool windowManager = false;  // start openbox and wait until it manages the screen
  bool resizable = false;      // RandR may resize the screen (up to 1600x1200)
};

class XServer {
 public:
  explicit XServer(XServerOptions options = {});
  // Stops openbox and the server and reaps both.
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Whether the server (and the window manager, if asked for) is up.
  bool ok() const { return ok_; }
  // ":N", for XOpenDisplay and $DISPLAY.
  const std::string& displayName() const { return display_; }
  pid_t serverPid() const { return server_; }
  // Runs a shell command against this display (DISPLAY set); its exit status.
  int run(const std::string& command) const;

  bool startWindowManager();
  void stopWindowManager();
  // Kills the server at once, as a crash would.
  void crash();

 private:
  bool startServer(const XServerOptions& options);

  std::string display_;
  pid_t host_ = -1;  // the Xvfb a resizable server shows its screen on
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  bool ok_ = false;
};

}  // namespace mv::testing
