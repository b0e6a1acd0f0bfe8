// Screen reads through zwlr_screencopy_v1: each output a rectangle covers
// is copied, without the cursor, into one shared-memory buffer kept for
// the next read, and converted to COLORREF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/desktop.h"
#include "platform/wlroots/wlroots_connection.h"

namespace mv::wlroots {

class ScreenReader {
 public:
  explicit ScreenReader(Connection& connection) : c_(connection) {}
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  COLORREF pixel(int x, int y);
  ScreenSnapshot snapshot(int left, int top, int width, int height);

 private:
  // Copies the part of `out` that lies on `output`. False when the copy failed.
  bool copyFrom(const Output& output, ScreenSnapshot& out);
  // The pool's buffer for this layout, made anew only when it changes.
  wl_buffer* bufferFor(std::uint32_t format, int width, int height, int stride);

  Connection& c_;
  int fd_ = -1;
  void* memory_ = nullptr;
  std::size_t size_ = 0;
  wl_shm_pool* pool_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  std::uint32_t bufferFormat_ = 0;
  int bufferWidth_ = 0, bufferHeight_ = 0, bufferStride_ = 0;
};

}  // namespace mv::wlroots
