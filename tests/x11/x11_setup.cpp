// Process set-up of the X11 test binary: Xlib is made thread-safe before
// anything touches it (as the app's main does) and clients decode UTF-8.
#include <X11/Xlib.h>

#include <clocale>

namespace {

const bool kXlibReady = [] {
  XInitThreads();
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return true;
}();

}  // namespace
