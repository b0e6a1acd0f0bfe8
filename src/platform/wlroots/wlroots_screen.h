// Screen reads through zwlr_screencopy_v1: each output a rectangle covers
// is copied, without the cursor, into a shared-memory buffer kept for the
// next read, and converted to COLORREF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "platform/wlroots/wlroots_connection.h"

namespace mv::wlroots {

class ScreenReader {
 public:
  explicit ScreenReader(Connection& connection) : c_(connection) {}
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // Under `lock` (the desktop's), let go while the compositor copies: reads
  // from several threads go on at once, each in a buffer of its own. An
  // empty snapshot (kInvalidColor) when the compositor stopped answering.
  COLORREF pixel(Lock& lock, int x, int y);
  ScreenSnapshot snapshot(Lock& lock, int left, int top, int width, int height);

 private:
  // A shared-memory wl_buffer of one layout.
  struct Buffer {
    explicit Buffer(wl_shm* shm) : shm(shm) {}
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    // Makes the wl_buffer anew when the layout changes; false on failure.
    bool fit(std::uint32_t format, int width, int height, int stride);

    wl_shm* shm;
    int fd = -1;
    void* memory = nullptr;
    std::size_t size = 0;
    wl_shm_pool* pool = nullptr;
    wl_buffer* buffer = nullptr;
    std::uint32_t format = 0;
    int width = 0, height = 0, stride = 0;
  };
  enum class Copied { Yes, No, Lost };

  // Copies the part of `out` that lies on the output with this global name.
  Copied copyFrom(Lock& lock, std::uint32_t outputName, ScreenSnapshot& out);

  Connection& c_;
  // Buffers no read is using; a read takes one and gives it back.
  std::vector<std::unique_ptr<Buffer>> spare_;
};

}  // namespace mv::wlroots
