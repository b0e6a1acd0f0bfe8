// The screen-cast stream's frames through PipeWire: the latest picture and
// the cursor position from its metadata, kept by PipeWire's own thread and
// read from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace mv::gnome {

using Clock = std::chrono::steady_clock;

// A picture of the stream in 0x00BBGGRR pixels, row by row.
struct Frame {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  Clock::time_point arrived;
  COLORREF at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return kInvalidColor;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

class ScreenStream {
 public:
  // Connects to node `node` (on `pipewireFd`, or the default daemon when
  // -1) and waits for its first picture. Null and a reason on failure.
  static std::unique_ptr<ScreenStream> open(int pipewireFd, std::uint32_t node, std::string& whyNot);
  ~ScreenStream();
  ScreenStream(const ScreenStream&) = delete;
  ScreenStream& operator=(const ScreenStream&) = delete;

  // The latest picture once one arrived after `after`, waiting up to `wait`.
  std::shared_ptr<const Frame> pictureAfter(Clock::time_point after, std::chrono::milliseconds wait);
  // The earliest time at which the compositor records a new picture: a
  // frame period of the stream after its last report.
  Clock::time_point nextRecordAllowed();
  // The cursor in stream coordinates, as reported (alone) after `after`;
  // none when it was not.
  std::optional<Point> cursor(Clock::time_point after = {});

  struct Impl;

 private:
  explicit ScreenStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace mv::gnome
