// The process-wide X error handler is swapped in only around our own
// requests, and everything not ours is handed to the previous handler.
#include "platform/x11/x11_error_trap.h"

#include <atomic>
#include <mutex>

namespace mv::x11 {

namespace {

std::recursive_mutex gTrapMutex;
std::atomic<Display*> gTrapDisplay{nullptr};
std::atomic<int> gTrapErrors{0};
// Read by whichever thread Xlib reports another connection's error on.
std::atomic<XErrorHandler> gPreviousHandler{nullptr};
thread_local int tTrapDepth = 0;

int trapHandler(Display* display, XErrorEvent* event) {
  if (display == gTrapDisplay.load()) {
    gTrapErrors.fetch_add(1);
    return 0;
  }
  const XErrorHandler previous = gPreviousHandler.load();
  return previous ? previous(display, event) : 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display), outermost_(tTrapDepth == 0) {
  gTrapMutex.lock();
  ++tTrapDepth;
  if (!outermost_) return;
  XSync(display_, False);
  gTrapErrors = 0;
  gTrapDisplay = display_;
  gPreviousHandler = XSetErrorHandler(trapHandler);
}

ErrorTrap::~ErrorTrap() {
  if (outermost_) {
    XSync(display_, False);
    XSetErrorHandler(gPreviousHandler.load());
    gTrapDisplay = nullptr;
  }
  --tTrapDepth;
  gTrapMutex.unlock();
}

bool ErrorTrap::failed() {
  XSync(display_, False);
  return gTrapErrors.load() != 0;
}

}  // namespace mv::x11
