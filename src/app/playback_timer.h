// The playback driver's turns, run by a one-shot wx timer on the GUI thread.
#pragma once

#include <wx/timer.h>

#include <functional>

#include "macro/playback_hook.h"

namespace mv {

class WxPlaybackScheduler : public PlaybackScheduler {
 public:
  WxPlaybackScheduler();
  ~WxPlaybackScheduler() override { timer_.Stop(); }
  void runAfter(std::uint32_t ms, std::function<void()> turn) override;
  void cancel() override;

 private:
  wxTimer timer_;
  std::function<void()> turn_;
};

}  // namespace mv
