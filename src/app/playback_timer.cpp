// A turn asks for the next one from inside itself, so the pending turn is
// taken out before it runs.
#include "app/playback_timer.h"

#include <algorithm>

namespace mv {

WxPlaybackScheduler::WxPlaybackScheduler() {
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    std::function<void()> turn = std::move(turn_);
    turn_ = nullptr;
    if (turn) turn();
  });
}

// At least 1 ms: a zero timer would not let input or painting in between turns.
void WxPlaybackScheduler::runAfter(std::uint32_t ms, std::function<void()> turn) {
  turn_ = std::move(turn);
  timer_.StartOnce(static_cast<int>(std::clamp<std::uint32_t>(ms, 1, 0x7FFFFFFF)));
}

void WxPlaybackScheduler::cancel() {
  timer_.Stop();
  turn_ = nullptr;
}

}  // namespace mv
