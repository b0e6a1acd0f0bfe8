// Measures how long a window's event loop takes to answer: sends the window
// manager's _NET_WM_PING to the window every 10 ms (one at a time) and prints
// "SENT_MS LATENCY_MS" per answer, on the CLOCK_MONOTONIC clock, until killed.
// A window that cannot repaint cannot answer either.
//
// usage: ping_probe WINDOW_ID
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ping_probe WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const Window root = DefaultRootWindow(display);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  // The answer goes to the root window, to whoever watches its children.
  XSelectInput(display, root, SubstructureNotifyMask);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  for (unsigned long serial = 1;; ++serial) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = static_cast<long>(serial);  // stands for the timestamp
    event.xclient.data.l[2] = static_cast<long>(window);
    const double sent = nowMs();
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    for (bool answered = false; !answered;) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      if (XPending(display) == 0 && poll(&fd, 1, 1000) < 0) return 1;
      while (XPending(display) > 0) {
        XEvent reply;
        XNextEvent(display, &reply);
        if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
            static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
            static_cast<unsigned long>(reply.xclient.data.l[1]) == serial)
          answered = true;
      }
    }
    std::printf("%.3f %.3f\n", sent, nowMs() - sent);
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
}
