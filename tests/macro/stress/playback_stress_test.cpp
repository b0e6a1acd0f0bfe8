// The playback thread on the real steady clock against the GUI thread that
// starts, stops and destroys it: run under ThreadSanitizer, nothing may
// race, a stop lands whether the thread sleeps or injects, nothing the
// playback pressed stays held, and every end reaches the GUI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "interpreter/vector_controls.h"
#include "macro/playback_hook.h"
#include "platform/sim/sim_desktop.h"

namespace mv::testing {
namespace {

// The GUI thread's event loop: the test's thread runs what is posted.
class TestGuiQueue : public GuiThreadQueue {
 public:
  void post(std::function<void()> call) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  void runPosted() {
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) return;
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

class PlaybackStressTest : public ::testing::Test {
 protected:
  PlaybackStressTest() {
    state.recording.macroFastWhenNotClicked = false;
    // Counted on the playback thread, read on this one.
    desktop.setInjectReaction([this](const InputEvent&) { ++injected; });
  }
  // A key held down over `span` ms, with a button pressed inside it.
  void fillEvents(std::uint32_t span) {
    state.recording.eventsList.clear();
    state.recording.eventsList.push_back({WM_KEYDOWN, 0x41, 1, 0, 0});
    state.recording.eventsList.push_back({WM_LBUTTONDOWN, 5, 5, 1, 0});
    for (std::uint32_t t = 2; t < span; t += 2)
      state.recording.eventsList.push_back({WM_MOUSEMOVE, t % 50, 7, t, 0});
    state.recording.eventsList.push_back({WM_LBUTTONUP, 5, 5, span, 0});
    state.recording.eventsList.push_back({WM_KEYUP, 0x41, 1, span, 0});
  }

  SimDesktop desktop;
  VectorControls controls;
  ProgramState state;
  SteadyPlaybackClock clock;
  TestGuiQueue gui;
  std::atomic<int> injected{0};
};

// Stops land at random moments: before the first event, while an event is
// injected, while the thread sleeps to the next deadline.
TEST_F(PlaybackStressTest, AStopAtAnyMomentLeavesNothingHeld) {
  EventPlayback playback(state, controls, desktop, clock, gui, "Macrovane test");
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    fillEvents(40);
    playback.startPlayback();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    playback.endPlayback();
    ASSERT_FALSE(playback.playing());
    ASSERT_FALSE(desktop.programInputHeld()) << "round " << round;
    gui.runPosted();  // an end handed over just before the stop changes nothing
    ASSERT_FALSE(playback.playing());
  }
  EXPECT_GT(injected, 0);
}

// A playback destroyed (the window closing) while its thread sleeps before
// a far event ends at once and releases what it pressed.
TEST_F(PlaybackStressTest, DestructionWhileTheThreadSleepsEndsIt) {
  state.recording.eventsList.push_back({WM_KEYDOWN, 0x41, 1, 0, 0});
  state.recording.eventsList.push_back({WM_KEYUP, 0x41, 1, 9000, 0});
  {
    EventPlayback playback(state, controls, desktop, clock, gui, "Macrovane test");
    playback.startPlayback();
    while (injected == 0) std::this_thread::yield();
  }
  EXPECT_FALSE(desktop.programInputHeld());
  EXPECT_EQ(desktop.logTexts(), (std::vector<std::string>{"inject keydown 0x41 0", "inject keyup 0x41 0"}));
}

// The normal end reaches the GUI thread: the run paused for the playback
// resumes there, once, after every event has been played.
TEST_F(PlaybackStressTest, TheNormalEndRunsOnTheGuiThread) {
  EventPlayback playback(state, controls, desktop, clock, gui, "Macrovane test");
  const std::thread::id guiThread = std::this_thread::get_id();
  int ends = 0;
  bool onGuiThread = false;
  playback.setNormalEndHandler([&] {
    ++ends;
    onGuiThread = std::this_thread::get_id() == guiThread;
  });
  for (int round = 0; round < 20; ++round) {
    fillEvents(10);
    const std::size_t events = state.recording.eventsList.size();
    injected = 0;
    playback.startPlayback();
    while (playback.playing()) gui.runPosted();
    EXPECT_EQ(injected, static_cast<int>(events));
  }
  EXPECT_EQ(ends, 20);
  EXPECT_TRUE(onGuiThread);
  EXPECT_FALSE(desktop.programInputHeld());
}

}  // namespace
}  // namespace mv::testing
