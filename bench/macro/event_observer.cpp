// An independent observer for the playback benchmark: an XRecord context
// over every client's device events, printing one line per event as the X
// server delivered it, "TYPE DETAIL SERVER_MS MONOTONIC_US", until COUNT
// events have been seen or TIMEOUT seconds have passed. "ready" is printed
// once the server is delivering, so nothing played after it is missed.
//
// usage: event_observer DISPLAY COUNT TIMEOUT_S
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

struct Observer {
  long wanted = 0;
  long seen = 0;
  bool ended = false;  // the enabling call returned
  std::mutex mutex;
  std::condition_variable done;
};

long long monotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void intercept(XPointer closure, XRecordInterceptData* data) {
  auto* observer = reinterpret_cast<Observer*>(closure);
  if (data->category == XRecordStartOfData) {
    std::printf("ready\n");
    std::fflush(stdout);
  } else if (data->category == XRecordFromServer && data->data_len > 0) {
    // Taken before anything else, so the printing costs nothing in it.
    const long long received = monotonicMicros();
    const auto* event = reinterpret_cast<const xEvent*>(data->data);
    std::printf("%d %u %lu %lld\n", event->u.u.type & 0x7F, static_cast<unsigned>(event->u.u.detail),
                static_cast<unsigned long>(event->u.keyButtonPointer.time), received);
    std::fflush(stdout);
    std::lock_guard lock(observer->mutex);
    if (++observer->seen >= observer->wanted) observer->done.notify_all();
  }
  XRecordFreeData(data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DISPLAY COUNT TIMEOUT_S\n", argv[0]);
    return 2;
  }
  XInitThreads();
  Display* control = XOpenDisplay(argv[1]);
  Display* data = XOpenDisplay(argv[1]);
  int major = 0, minor = 0;
  if (!control || !data || !XRecordQueryVersion(control, &major, &minor)) {
    std::fprintf(stderr, "no display or no RECORD extension on %s\n", argv[1]);
    return 1;
  }
  XRecordRange* range = XRecordAllocRange();
  range->device_events.first = KeyPress;
  range->device_events.last = MotionNotify;
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
  XFree(range);
  XSync(control, False);
  if (!context) {
    std::fprintf(stderr, "cannot create a record context\n");
    return 1;
  }

  Observer observer;
  observer.wanted = std::atol(argv[2]);
  const auto timeout = std::chrono::seconds(std::atol(argv[3]));
  // The enabling call blocks on the data connection until the context is
  // disabled from the control connection.
  std::thread watchdog([&] {
    {
      std::unique_lock lock(observer.mutex);
      observer.done.wait_for(lock, timeout,
                             [&] { return observer.ended || observer.seen >= observer.wanted; });
      if (observer.ended) return;
    }
    XRecordDisableContext(control, context);
    XSync(control, False);
  });
  const bool enabled = XRecordEnableContext(data, context, intercept, reinterpret_cast<XPointer>(&observer));
  {
    std::lock_guard lock(observer.mutex);
    observer.ended = true;
    observer.done.notify_all();
  }
  watchdog.join();
  XRecordFreeContext(control, context);
  XCloseDisplay(data);
  XCloseDisplay(control);
  if (!enabled) {
    std::fprintf(stderr, "cannot enable the record context\n");
    return 1;
  }
  return observer.seen >= observer.wanted ? 0 : 3;
}
