// One capture per output and read: request a region, learn the buffer
// layout the compositor wants, copy, wait for ready or failed; each wait
// with the desktop's lock let go and under a deadline.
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

// Copies the region (l, t)-(r, b) of the layout out of the buffer, which
// holds it at the output's pixel scale.
void convertInto(ScreenSnapshot& out, const void* memory, const Frame& frame, int l, int t, int r, int b) {
  const auto* base = static_cast<const unsigned char*>(memory);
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
}

}  // namespace

ScreenReader::Buffer::~Buffer() {
  if (buffer) wl_buffer_destroy(buffer);
  if (pool) wl_shm_pool_destroy(pool);
  if (memory) munmap(memory, size);
  if (fd >= 0) close(fd);
}

bool ScreenReader::Buffer::fit(std::uint32_t newFormat, int newWidth, int newHeight, int newStride) {
  if (buffer && newFormat == format && newWidth == width && newHeight == height && newStride == stride)
    return true;
  if (buffer) wl_buffer_destroy(buffer), buffer = nullptr;
  const std::size_t need = static_cast<std::size_t>(newStride) * static_cast<std::size_t>(newHeight);
  if (need > size) {
    if (pool) wl_shm_pool_destroy(pool), pool = nullptr;
    if (memory) munmap(memory, size), memory = nullptr, size = 0;
    if (fd < 0) fd = memfd_create("macrovane-screen", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(need)) != 0) return false;
    void* mapped = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return false;
    memory = mapped, size = need;
    pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(need));
  }
  buffer = wl_shm_pool_create_buffer(pool, 0, newWidth, newHeight, newStride, newFormat);
  format = newFormat, width = newWidth, height = newHeight, stride = newStride;
  return true;
}

ScreenReader::~ScreenReader() = default;

COLORREF ScreenReader::pixel(Lock& lock, int x, int y) { return snapshot(lock, x, y, 1, 1).at(x, y); }

// By the outputs' names: each copy dispatches events, which may add or
// remove outputs.
ScreenSnapshot ScreenReader::snapshot(Lock& lock, int left, int top, int width, int height) {
  ScreenSnapshot out(left, top, width, height);
  if (out.width() == 0 || out.height() == 0) return out;
  std::vector<std::uint32_t> names;
  for (const auto& o : c_.outputs) names.push_back(o->name);
  for (std::uint32_t name : names)
    if (copyFrom(lock, name, out) == Copied::Lost) return ScreenSnapshot();
  return out;
}

ScreenReader::Copied ScreenReader::copyFrom(Lock& lock, std::uint32_t outputName, ScreenSnapshot& out) {
  const Output* o = c_.output(outputName);
  if (!o) return Copied::No;
  // The region in the layout, fixed now: the output may change or go while
  // the compositor copies.
  const auto clip = [](std::int64_t v) { return static_cast<int>(v); };
  const int l = std::max(out.left(), o->x), t = std::max(out.top(), o->y);
  const int r = clip(std::min<std::int64_t>(std::int64_t{out.left()} + out.width(), o->x + o->width()));
  const int b = clip(std::min<std::int64_t>(std::int64_t{out.top()} + out.height(), o->y + o->height()));
  if (l >= r || t >= b) return Copied::No;
  Frame frame;
  zwlr_screencopy_frame_v1* handle = zwlr_screencopy_manager_v1_capture_output_region(
      c_.screencopy, 0, o->output, l - o->x, t - o->y, r - l, b - t);
  zwlr_screencopy_frame_v1_add_listener(handle, &kFrameListener, &frame);
  Copied copied = Copied::No;
  std::unique_ptr<Buffer> buffer;
  if (!c_.roundtrip(lock, "a screen read")) {
    copied = Copied::Lost;
  } else if (frame.haveShm && supported(frame.format) && !frame.failed) {
    if (spare_.empty()) spare_.push_back(std::make_unique<Buffer>(c_.shm));
    buffer = std::move(spare_.back());
    spare_.pop_back();
    if (buffer->fit(frame.format, static_cast<int>(frame.width), static_cast<int>(frame.height),
                    static_cast<int>(frame.stride))) {
      zwlr_screencopy_frame_v1_copy(handle, buffer->buffer);
      const auto ended = [&] { return frame.ready || frame.failed; };
      if (!c_.await(lock, ended, "a screen read"))
        copied = Copied::Lost;
      else if (frame.ready)
        copied = Copied::Yes;
    }
  }
  zwlr_screencopy_frame_v1_destroy(handle);
  if (copied == Copied::Yes) convertInto(out, buffer->memory, frame, l, t, r, b);
  // A buffer a silent compositor may still copy into is not used again;
  // two kept are enough for two threads reading at once.
  if (buffer && copied != Copied::Lost && spare_.size() < 2) spare_.push_back(std::move(buffer));
  return copied;
}

}  // namespace mv::wlroots
