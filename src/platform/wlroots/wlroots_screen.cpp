// One capture per output and read: request a region, learn the buffer
// layout the compositor wants, copy, wait for ready or failed.
#include "platform/wlroots/wlroots_screen.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "wlr-screencopy-unstable-v1-client.h"

namespace mv::wlroots {

namespace {

struct Frame {
  bool haveShm = false;
  std::uint32_t format = 0, width = 0, height = 0, stride = 0;
  std::uint32_t flags = 0;
  bool ready = false, failed = false;
};

void onBuffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
              std::uint32_t height, std::uint32_t stride) {
  auto* f = static_cast<Frame*>(data);
  // The first shm layout offered is the one it copies fastest.
  if (f->haveShm) return;
  f->haveShm = true;
  f->format = format, f->width = width, f->height = height, f->stride = stride;
}
void onFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<Frame*>(data)->flags = flags;
}
void onReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
  static_cast<Frame*>(data)->ready = true;
}
void onFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->failed = true; }
void onDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onBufferDone(void*, zwlr_screencopy_frame_v1*) {}

constexpr zwlr_screencopy_frame_v1_listener kFrameListener = {onBuffer, onFlags,  onReady,     onFailed,
                                                              onDamage, onDmabuf, onBufferDone};

// A 32-bit pixel in memory order B, G, R, X for (A|X)RGB8888, R, G, B, X for
// (A|X)BGR8888.
COLORREF convert(std::uint32_t format, std::uint32_t pixel) {
  const int a = static_cast<int>(pixel & 0xFF), b = static_cast<int>((pixel >> 8) & 0xFF),
            c = static_cast<int>((pixel >> 16) & 0xFF);
  switch (format) {
    case WL_SHM_FORMAT_ARGB8888:
    case WL_SHM_FORMAT_XRGB8888:
      return makeRgb(c, b, a);
    default:  // the ABGR/XBGR orders
      return makeRgb(a, b, c);
  }
}

bool supported(std::uint32_t format) {
  return format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888 ||
         format == WL_SHM_FORMAT_ABGR8888 || format == WL_SHM_FORMAT_XBGR8888;
}

}  // namespace

ScreenReader::~ScreenReader() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pool_) wl_shm_pool_destroy(pool_);
  if (memory_) munmap(memory_, size_);
  if (fd_ >= 0) close(fd_);
}

COLORREF ScreenReader::pixel(int x, int y) { return snapshot(x, y, 1, 1).at(x, y); }

ScreenSnapshot ScreenReader::snapshot(int left, int top, int width, int height) {
  ScreenSnapshot out(left, top, width, height);
  if (out.width() == 0 || out.height() == 0) return out;
  for (const auto& output : c_.outputs) {
    const Output& o = *output;
    const int l = std::max(left, o.x), t = std::max(top, o.y);
    const int r = static_cast<int>(std::min<std::int64_t>(std::int64_t{left} + out.width(), o.x + o.width()));
    const int b =
        static_cast<int>(std::min<std::int64_t>(std::int64_t{top} + out.height(), o.y + o.height()));
    if (l < r && t < b) copyFrom(o, out);
  }
  return out;
}

wl_buffer* ScreenReader::bufferFor(std::uint32_t format, int width, int height, int stride) {
  if (buffer_ && format == bufferFormat_ && width == bufferWidth_ && height == bufferHeight_ &&
      stride == bufferStride_)
    return buffer_;
  if (buffer_) wl_buffer_destroy(buffer_), buffer_ = nullptr;
  const std::size_t need = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  if (need > size_) {
    if (pool_) wl_shm_pool_destroy(pool_), pool_ = nullptr;
    if (memory_) munmap(memory_, size_), memory_ = nullptr;
    if (fd_ < 0) fd_ = memfd_create("macrovane-screen", MFD_CLOEXEC);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(need)) != 0) return nullptr;
    void* memory = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (memory == MAP_FAILED) return nullptr;
    memory_ = memory, size_ = need;
    pool_ = wl_shm_create_pool(c_.shm, fd_, static_cast<std::int32_t>(need));
  }
  buffer_ = wl_shm_pool_create_buffer(pool_, 0, width, height, stride, format);
  bufferFormat_ = format, bufferWidth_ = width, bufferHeight_ = height, bufferStride_ = stride;
  return buffer_;
}

bool ScreenReader::copyFrom(const Output& o, ScreenSnapshot& out) {
  const int l = std::max(out.left(), o.x), t = std::max(out.top(), o.y);
  const int r = std::min(out.left() + out.width(), o.x + o.width());
  const int b = std::min(out.top() + out.height(), o.y + o.height());
  Frame frame;
  zwlr_screencopy_frame_v1* handle = zwlr_screencopy_manager_v1_capture_output_region(
      c_.screencopy, 0, o.output, l - o.x, t - o.y, r - l, b - t);
  zwlr_screencopy_frame_v1_add_listener(handle, &kFrameListener, &frame);
  bool copied = false;
  if (wl_display_roundtrip(c_.display) >= 0 && frame.haveShm && supported(frame.format) && !frame.failed) {
    wl_buffer* buffer = bufferFor(frame.format, static_cast<int>(frame.width), static_cast<int>(frame.height),
                                  static_cast<int>(frame.stride));
    if (buffer) {
      zwlr_screencopy_frame_v1_copy(handle, buffer);
      while (!frame.ready && !frame.failed)
        if (wl_display_dispatch(c_.display) < 0) break;
      copied = frame.ready;
    }
  }
  zwlr_screencopy_frame_v1_destroy(handle);
  if (!copied) return false;
  // The buffer holds the region at the output's pixel scale.
  const auto* base = static_cast<const unsigned char*>(memory_);
  const bool yInvert = frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
  for (int y = t; y < b; ++y) {
    int row = static_cast<int>(static_cast<std::int64_t>(y - t) * frame.height / (b - t));
    if (yInvert) row = static_cast<int>(frame.height) - 1 - row;
    const auto* line =
        reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(row) * frame.stride);
    COLORREF* into = out.rowFrom(l, y);
    if (into && frame.width == static_cast<std::uint32_t>(r - l)) {  // scale 1: pixel for pixel
      for (int x = 0; x < r - l; ++x) into[x] = convert(frame.format, line[x]);
      continue;
    }
    for (int x = l; x < r; ++x) {
      const auto col = static_cast<std::size_t>(static_cast<std::int64_t>(x - l) * frame.width / (r - l));
      out.set(x, y, convert(frame.format, line[col]));
    }
  }
  return true;
}

}  // namespace mv::wlroots
