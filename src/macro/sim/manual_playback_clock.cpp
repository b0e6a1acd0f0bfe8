// The manual playback clock: the handshake that lets a playback thread run
// one turn at a time while the test's thread waits.
#include "macro/sim/manual_playback_clock.h"

namespace mv {

void ManualPlaybackClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                    const bool& stop, Instant deadline) {
  released_ = false;
  {
    std::lock_guard guard(mutex_);
    parked_ = Parked{lock.mutex(), &wake, deadline};
  }
  changed_.notify_all();
  wake.wait(lock, [&] { return stop || released_; });
  // Stopped while parked: nothing waits here any more.
  std::lock_guard guard(mutex_);
  if (parked_ && parked_->wake == &wake) parked_.reset();
}

void ManualPlaybackClock::post(std::function<void()> call) {
  {
    std::lock_guard guard(mutex_);
    posted_.push_back(std::move(call));
    ++posts_;
  }
  changed_.notify_all();
}

void ManualPlaybackClock::settle() {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [&] { return parked_ || !posted_.empty() || !playing_ || !playing_(); });
}

// A thread let go runs until it parks again or hands something over.
void ManualPlaybackClock::settleAfterRelease(std::uint64_t postsBefore) {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [&] { return parked_ || posts_ != postsBefore || !playing_ || !playing_(); });
}

bool ManualPlaybackClock::pending() {
  settle();
  std::lock_guard guard(mutex_);
  return parked_ || !posted_.empty();
}

std::uint32_t ManualPlaybackClock::due() {
  settle();
  std::lock_guard guard(mutex_);
  return parked_ ? ticks(parked_->deadline) : desktop_.tickCount();
}

bool ManualPlaybackClock::runNext() {
  const bool turned = runTurn();
  {
    std::lock_guard guard(mutex_);
    if (!turned && posted_.empty()) return false;
  }
  runPosted();
  return true;
}

bool ManualPlaybackClock::runTurn() {
  settle();
  std::optional<Parked> parked;
  std::uint64_t postsBefore = 0;
  {
    std::lock_guard guard(mutex_);
    parked = std::exchange(parked_, std::nullopt);
    postsBefore = posts_;
  }
  if (!parked) return false;
  const std::uint32_t due = ticks(parked->deadline);
  if (static_cast<std::int32_t>(due - desktop_.tickCount()) > 0)
    desktop_.advanceClock(due - desktop_.tickCount());
  {
    std::lock_guard guard(*parked->mutex);
    released_ = true;
  }
  parked->wake->notify_all();
  settleAfterRelease(postsBefore);
  return true;
}

void ManualPlaybackClock::runAll() {
  for (int n = 0; n < 100000 && runNext(); ++n) {
  }
}

void ManualPlaybackClock::runPosted() {
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard guard(mutex_);
      if (posted_.empty()) return;
      call = std::move(posted_.front());
      posted_.pop_front();
    }
    call();
  }
}

}  // namespace mv
