// The time a playback keeps on its own thread: instants for its deadlines,
// the hook's millisecond ticks taken from the same instants, and a wait
// that ends at a deadline or at once when the playback is told to stop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mv {

class PlaybackClock {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~PlaybackClock() = default;

  virtual Instant now() = 0;
  // Blocks the calling thread, which holds `lock`, until `deadline` or until
  // `stop` is set; whoever sets `stop` does so under the lock and notifies
  // `wake`.
  virtual void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, const bool& stop,
                         Instant deadline) = 0;
  // Called first on the thread that is going to wait.
  virtual void enterWaitingThread() {}

  // GetTickCount of an instant: whole milliseconds, wrapping at 2^32.
  static std::uint32_t ticks(Instant t) {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
  }
};

// The steady clock, whose ticks are the desktops' tickCount().
class SteadyPlaybackClock : public PlaybackClock {
 public:
  Instant now() override { return std::chrono::steady_clock::now(); }
  void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, const bool& stop,
                 Instant deadline) override {
    wake.wait_until(lock, deadline, [&] { return stop; });
  }
  void enterWaitingThread() override;
};

}  // namespace mv
