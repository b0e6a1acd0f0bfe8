// Reads pixels of the root window as COLORREF values, one point or a whole
// rectangle in one request (MIT-SHM when the server offers it), within the
// screen's current size.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

#include "platform/desktop.h"

namespace mv::x11 {

// Not thread-safe: the owner serialises calls on its display.
class ScreenReader {
 public:
  explicit ScreenReader(Display* display);
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // The root's new size, as a ConfigureNotify of the root tells it.
  void resize(int width, int height);
  COLORREF pixel(int x, int y);
  ScreenSnapshot snapshot(int left, int top, int width, int height);

 private:
  struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;
  };
  // The part of the rectangle [left, right) x [top, bottom) on the screen,
  // in one image whose corner it moves `left` and `top` to; null when none.
  XImage* grabOnScreen(int& left, int& top, int right, int bottom);
  // Asks the server the root's size; true when it changed.
  bool readRootSize();
  XImage* grab(int x, int y, int w, int h);
  XImage* grabShm(int x, int y, int w, int h);
  bool ensureShm(std::size_t bytes);
  void releaseShm();
  void freeImage(XImage* image);
  void copyInto(XImage* image, int left, int top, ScreenSnapshot& snap);
  COLORREF colorOf(unsigned long pixel) const;
  void loadPalette();

  Display* display_;
  Window root_;
  Visual* visual_;
  int depth_;
  int width_;
  int height_;
  bool masked_;  // TrueColor or DirectColor: colours come from the pixel bits
  Channel red_, green_, blue_;
  std::vector<COLORREF> palette_;  // indexed visuals, read per request
  bool shmUsable_;
  XShmSegmentInfo shm_{};
  std::size_t shmSize_ = 0;
};

}  // namespace mv::x11
