// Catches the X errors of our own requests (a window that vanished, a bad
// keycode) so they never reach the process-wide handler, which may exit.
#pragma once

#include <X11/Xlib.h>

namespace mv::x11 {

// While alive, errors of `display` are recorded instead of reported; errors
// of other connections (GTK's) go on to the handler that was installed
// before. One trap at a time in the process; traps on the same thread nest.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server to answer everything sent so far; true if any of
  // it failed since the trap was set.
  bool failed();

 private:
  Display* display_;
  bool outermost_;
};

}  // namespace mv::x11
