// A playback clock for deterministic tests and fuzz targets: the simulated
// desktop's clock, and a playback thread that runs only when the test lets
// it. Every wait parks the thread, whatever its deadline, until runNext
// moves the clock on to that deadline (if it is still ahead) and lets the
// thread go; the test then waits until it parks again or hands its end
// over (the playback thread hands over only its end, as its last act).
// Calls handed to the GUI thread wait in a queue that runNext runs on the
// test's thread, as the window's event loop would.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "macro/playback_clock.h"
#include "macro/playback_hook.h"
#include "platform/sim/sim_desktop.h"

namespace mv {

class ManualPlaybackClock : public PlaybackClock, public GuiThreadQueue {
 public:
  explicit ManualPlaybackClock(SimDesktop& desktop) : desktop_(desktop) {}
  // Whether a playback plays, so that its thread is to be waited for; set
  // before the first playback starts.
  void watch(std::function<bool()> playing) { playing_ = std::move(playing); }

  Instant now() override { return Instant(std::chrono::milliseconds(desktop_.tickCount())); }
  void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, const bool& stop,
                 Instant deadline) override;
  void post(std::function<void()> call) override;

  // Whether a parked thread or a handed-over call waits for the test.
  bool pending();
  // The tick the parked thread waits for; now when none is parked.
  std::uint32_t due();
  // Runs the parked thread's next turn and then the calls handed over;
  // false when nothing was pending.
  bool runNext();
  // Runs the parked thread's next turn only; false when none is parked.
  bool runTurn();
  void runAll();
  // Runs the calls handed over, in order, until none is left.
  void runPosted();
  // Waits until the playback thread, if one plays, is parked or has handed
  // its end over.
  void settle();

 private:
  void settleAfterRelease(std::uint64_t postsBefore);

  struct Parked {
    std::mutex* mutex;
    std::condition_variable* wake;
    Instant deadline;
  };

  SimDesktop& desktop_;
  std::function<bool()> playing_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Parked> parked_;
  std::deque<std::function<void()>> posted_;
  std::uint64_t posts_ = 0;  // ever posted
  bool released_ = false;    // guarded by the parked thread's mutex
};

}  // namespace mv
