// Screen reads: clip to the root, one XShmGetImage or XGetImage, then
// convert every pixel through the visual's masks (or its colour map).
#include "platform/x11/x11_screen.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "platform/x11/x11_error_trap.h"

namespace mv::x11 {

namespace {

// n-bit channel value widened to 8 bits by repeating its bits (31 -> 255).
unsigned widen(unsigned value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  unsigned r = value << (8 - bits);
  for (int s = bits; s < 8; s *= 2) r |= r >> s;
  return r & 0xFF;
}

}  // namespace

ScreenReader::ScreenReader(Display* display)
    : display_(display),
      root_(DefaultRootWindow(display)),
      visual_(DefaultVisual(display, DefaultScreen(display))),
      depth_(DefaultDepth(display, DefaultScreen(display))),
      width_(DisplayWidth(display, DefaultScreen(display))),
      height_(DisplayHeight(display, DefaultScreen(display))),
      masked_(visual_->c_class == TrueColor || visual_->c_class == DirectColor),
      shmUsable_(XShmQueryExtension(display)) {
  auto channel = [](unsigned long mask) {
    return Channel{mask, mask ? std::countr_zero(mask) : 0, std::popcount(mask)};
  };
  red_ = channel(visual_->red_mask);
  green_ = channel(visual_->green_mask);
  blue_ = channel(visual_->blue_mask);
}

ScreenReader::~ScreenReader() { releaseShm(); }

COLORREF ScreenReader::colorOf(unsigned long pixel) const {
  if (!masked_) return pixel < palette_.size() ? palette_[pixel] : kInvalidColor;
  auto part = [pixel](const Channel& c) { return widen((pixel & c.mask) >> c.shift, c.bits); };
  return makeRgb(static_cast<int>(part(red_)), static_cast<int>(part(green_)), static_cast<int>(part(blue_)));
}

void ScreenReader::loadPalette() {
  if (masked_) return;
  int entries = visual_->map_entries;
  std::vector<XColor> colors(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) colors[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
  XQueryColors(display_, DefaultColormap(display_, DefaultScreen(display_)), colors.data(), entries);
  palette_.clear();
  for (const XColor& c : colors) palette_.push_back(makeRgb(c.red >> 8, c.green >> 8, c.blue >> 8));
}

void ScreenReader::resize(int width, int height) {
  width_ = width;
  height_ = height;
}

bool ScreenReader::readRootSize() {
  Window root;
  int x, y;
  unsigned w = 0, h = 0, border, depth;
  ErrorTrap trap(display_);
  if (!XGetGeometry(display_, root_, &root, &x, &y, &w, &h, &border, &depth)) return false;
  const bool changed = static_cast<int>(w) != width_ || static_cast<int>(h) != height_;
  resize(static_cast<int>(w), static_cast<int>(h));
  return changed;
}

// One point is a snapshot of one pixel: the same clipping, the same reads.
COLORREF ScreenReader::pixel(int x, int y) { return snapshot(x, y, 1, 1).at(x, y); }

ScreenSnapshot ScreenReader::snapshot(int left, int top, int width, int height) {
  ScreenSnapshot snap(left, top, width, height);
  // In 64 bits: a corner near the end of the int range must not overflow.
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  const auto right = static_cast<int>(std::min(std::int64_t{left} + snap.width(), kMax));
  const auto bottom = static_cast<int>(std::min(std::int64_t{top} + snap.height(), kMax));
  int x0 = left, y0 = top;
  XImage* image = grabOnScreen(x0, y0, right, bottom);
  if (!image) return snap;
  loadPalette();
  copyInto(image, x0, y0, snap);
  freeImage(image);
  return snap;
}

// A rectangle off the screen as we know it is not read. One the server
// refuses (the screen shrank before its notice came) is read again once
// the root's size is known.
XImage* ScreenReader::grabOnScreen(int& left, int& top, int right, int bottom) {
  for (bool again = false;; again = true) {
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(right, width_), y1 = std::min(bottom, height_);
    if (x1 <= x0 || y1 <= y0) return nullptr;
    XImage* image = nullptr;
    {
      ErrorTrap trap(display_);
      image = grab(x0, y0, x1 - x0, y1 - y0);
    }
    if (image) {
      left = x0;
      top = y0;
      return image;
    }
    if (again || !readRootSize()) return nullptr;
  }
}

XImage* ScreenReader::grab(int x, int y, int w, int h) {
  if (XImage* image = grabShm(x, y, w, h)) return image;
  return XGetImage(display_, root_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                   ZPixmap);
}

XImage* ScreenReader::grabShm(int x, int y, int w, int h) {
  if (!shmUsable_) return nullptr;
  XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                                  static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!image) return nullptr;
  std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h);
  if (!ensureShm(bytes)) {
    XDestroyImage(image);
    return nullptr;
  }
  image->data = shm_.shmaddr;
  image->obdata = reinterpret_cast<char*>(&shm_);
  if (!XShmGetImage(display_, root_, image, x, y, AllPlanes)) {
    image->data = nullptr;
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

bool ScreenReader::ensureShm(std::size_t bytes) {
  if (shm_.shmaddr && shmSize_ >= bytes) return true;
  releaseShm();
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return shmUsable_ = false;
  void* addr = shmat(id, nullptr, 0);
  if (addr == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return shmUsable_ = false;
  }
  shm_.shmid = id;
  shm_.shmaddr = static_cast<char*>(addr);
  shm_.readOnly = False;
  ErrorTrap trap(display_);
  XShmAttach(display_, &shm_);
  bool attached = !trap.failed();
  shmctl(id, IPC_RMID, nullptr);  // freed once both sides detach
  if (!attached) {
    shmdt(addr);
    shm_ = XShmSegmentInfo{};
    return shmUsable_ = false;
  }
  shmSize_ = bytes;
  return true;
}

void ScreenReader::releaseShm() {
  if (!shm_.shmaddr) return;
  XShmDetach(display_, &shm_);
  XSync(display_, False);
  shmdt(shm_.shmaddr);
  shm_ = XShmSegmentInfo{};
  shmSize_ = 0;
}

void ScreenReader::freeImage(XImage* image) {
  if (image->data == shm_.shmaddr) image->data = nullptr;
  XDestroyImage(image);
}

void ScreenReader::copyInto(XImage* image, int left, int top, ScreenSnapshot& snap) {
  const bool native = image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  // The common 0x00RRGGBB visual in one pass per row: a lock-on reads
  // hundreds of thousands of pixels per search.
  const bool xrgb = native && image->bits_per_pixel == 32 && masked_ && red_.mask == 0xFF0000 &&
                    green_.mask == 0xFF00 && blue_.mask == 0xFF;
  for (int y = 0; y < image->height; ++y) {
    const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
    COLORREF* out = snap.rowFrom(left, top + y);
    if (xrgb && out) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(row);
      for (int x = 0; x < image->width; ++x)
        out[x] = ((in[x] >> 16) & 0xFF) | (in[x] & 0xFF00) | ((in[x] & 0xFF) << 16);
      continue;
    }
    for (int x = 0; x < image->width; ++x) {
      unsigned long p;
      if (native && image->bits_per_pixel == 32)
        p = reinterpret_cast<const std::uint32_t*>(row)[x];
      else if (native && image->bits_per_pixel == 16)
        p = reinterpret_cast<const std::uint16_t*>(row)[x];
      else
        p = XGetPixel(image, x, y);
      snap.set(left + x, top + y, colorOf(p));
    }
  }
}

}  // namespace mv::x11
