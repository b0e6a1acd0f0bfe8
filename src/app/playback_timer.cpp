// A turn asks for the next one from inside itself, so the pending turn is
// taken out before it runs.
#include "app/playback_timer.h"

#include <algorithm>
#include <thread>

namespace mv {

WxPlaybackScheduler::WxPlaybackScheduler() {
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    std::function<void()> turn = std::move(turn_);
    turn_ = nullptr;
    if (!turn) return;
    // The timer left the last part of the wait, under 1 ms, to this.
    if (due_ > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due_);
    turn();
  });
}

// The wait counts whole ticks of the desktop's clock (this steady clock in
// milliseconds), so the turn is due when the tick `ms` on from now begins.
// A timer counted from the middle of a tick lands up to 1 ms after that, so
// it covers all but the last millisecond and the turn sleeps the rest.
// At least 1 ms of timer: a zero timer would not let input or painting in
// between turns.
void WxPlaybackScheduler::runAfter(std::uint32_t ms, std::function<void()> turn) {
  turn_ = std::move(turn);
  const auto now = std::chrono::steady_clock::now();
  due_ = std::chrono::steady_clock::time_point(
             std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch())) +
         std::chrono::milliseconds(ms);
  const std::uint32_t timerMs = ms > 1 ? ms - 1 : 1;
  timer_.StartOnce(static_cast<int>(std::min<std::uint32_t>(timerMs, 0x7FFFFFFF)));
}

void WxPlaybackScheduler::cancel() {
  timer_.Stop();
  turn_ = nullptr;
}

}  // namespace mv
