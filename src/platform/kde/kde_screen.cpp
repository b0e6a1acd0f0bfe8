// One CaptureArea call per read: the pipe is read by a thread of ours
// while the call waits for its answer, since KWin may write more than a
// pipe holds before it answers.
#include "platform/kde/kde_screen.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/desktop_loss.h"

namespace mv::kde {

namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";
// Captures took well under a tenth of this under load.
constexpr int kCaptureDeadlineMs = 2000;

// QImage's 32-bit formats whose pixels are 0xAARRGGBB words: RGB32, ARGB32
// and ARGB32 premultiplied (opaque on a screen, so the same colours).
bool isArgbWordFormat(std::uint32_t format) { return format >= 4 && format <= 6; }

// Everything written to `fd` until its writers close it or the deadline.
std::vector<unsigned char> readAll(int fd, std::chrono::steady_clock::time_point deadline) {
  std::vector<unsigned char> data;
  unsigned char chunk[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

std::uint32_t lookupUint(GVariant* results, const char* key) {
  std::uint32_t value = 0;
  g_variant_lookup(results, key, "u", &value);
  return value;
}

}  // namespace

std::unique_ptr<ScreenShots> ScreenShots::connect(std::string& whyNot) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    whyNot = std::string("cannot reach the session bus: ") + (error ? error->message : "no address");
    g_clear_error(&error);
    return nullptr;
  }
  return std::unique_ptr<ScreenShots>(new ScreenShots(bus));
}

ScreenShots::~ScreenShots() { g_object_unref(bus_); }

// KWin answers a program it does not trust with an access error at once,
// before it looks at the area.
bool ScreenShots::allowed() {
  const ScreenSnapshot probe = capture(0, 0, 1, 1, 0, 0, 1, 1);
  return probe.at(0, 0) != kInvalidColor;
}

ScreenSnapshot ScreenShots::capture(int left, int top, int width, int height, int screenLeft, int screenTop,
                                    int screenRight, int screenBottom) {
  ScreenSnapshot shot(left, top, width, height);
  const int x0 = std::max(left, screenLeft), y0 = std::max(top, screenTop);
  const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{left} + shot.width(), screenRight));
  const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{top} + shot.height(), screenBottom));
  if (x0 >= x1 || y0 >= y1) return shot;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return shot;
  GUnixFDList* list = g_unix_fd_list_new();
  const int index = g_unix_fd_list_append(list, fds[1], nullptr);
  close(fds[1]);  // the list holds its own copy, closed with it
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCaptureDeadlineMs);
  std::vector<unsigned char> data;
  std::thread reader([&] { data = readAll(fds[0], deadline); });

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus_, kService, kPath, kInterface, "CaptureArea",
      g_variant_new("(iiuua{sv}h)", x0, y0, static_cast<std::uint32_t>(x1 - x0),
                    static_cast<std::uint32_t>(y1 - y0), &options, index),
      G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, kCaptureDeadlineMs, list, nullptr, nullptr, &error);
  g_object_unref(list);  // our last copy of the write end: the reader sees the end
  reader.join();
  close(fds[0]);
  if (!reply) {
    const bool timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_clear_error(&error);
    if (timedOut) reportDesktopLoss("a screen capture");
    return shot;
  }
  GVariant* results = g_variant_get_child_value(reply, 0);
  const std::uint32_t w = lookupUint(results, "width"), h = lookupUint(results, "height");
  const std::uint32_t stride = lookupUint(results, "stride"), format = lookupUint(results, "format");
  g_variant_unref(results);
  g_variant_unref(reply);
  // A scaled output captures more pixels than the area has points: read
  // only what maps one to one.
  if (!isArgbWordFormat(format) || w != static_cast<std::uint32_t>(x1 - x0) ||
      h != static_cast<std::uint32_t>(y1 - y0) || stride < w * 4 || data.size() < std::size_t{stride} * h)
    return shot;
  for (std::uint32_t row = 0; row < h; ++row) {
    COLORREF* out = shot.rowFrom(x0, y0 + static_cast<int>(row));
    const unsigned char* in = data.data() + std::size_t{row} * stride;
    for (std::uint32_t col = 0; col < w; ++col) {
      std::uint32_t argb;
      std::memcpy(&argb, in + col * 4, 4);
      out[col] = makeRgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
  }
  return shot;
}

}  // namespace mv::kde
