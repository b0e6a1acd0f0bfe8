// The record thread appends while the GUI thread hands events over into the
// script: run under ThreadSanitizer, nothing may race, get lost, be written
// twice or change its order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "interpreter/vector_controls.h"
#include "macro/event_steps.h"
#include "macro/record_hook.h"
#include "platform/sim/sim_desktop.h"

namespace mv::testing {
namespace {

TEST(RecordingStressTest, EveryEventReachesTheScriptOnceAndInOrder) {
  constexpr std::uint32_t kEvents = 100000;
  SimDesktop desktop;
  VectorControls controls;
  ProgramState state;
  controls.script.items = {":start", ":end"};
  state.recording.recording = true;
  RecordHook hook(state.recording, desktop);
  ASSERT_TRUE(hook.SetHook());

  std::thread recorder([] {
    for (std::uint32_t i = 0; i < kEvents; ++i) {
      EVENTMSG key{WM_KEYDOWN, i, 1, i, 0};
      JournalRecordProc(HC_ACTION, 0, &key);
    }
  });
  while (controls.script.items.size() < kEvents + 2) {
    handOverRecordedEvents(state, controls.script);
    std::this_thread::yield();
  }
  recorder.join();
  handOverRecordedEvents(state, controls.script);

  ASSERT_EQ(controls.script.items.size(), kEvents + 2);
  for (std::uint32_t i = 0; i < kEvents; ++i)
    ASSERT_EQ(controls.script.items[i + 1], messageLine(EVENTMSG{WM_KEYDOWN, i, 1, i, 0})) << i;
  EXPECT_EQ(controls.script.items.back(), ":end");
}

// Ending a recording and emptying the list (as a message step does before
// it fills the list for its playback) is one step: an event the record
// thread is storing meanwhile either goes with the list or is not stored.
TEST(RecordingStressTest, NoEventGetsInOnceTheRecordingHasEnded) {
  constexpr int kRounds = 3000;
  SimDesktop desktop;
  ProgramState state;
  RecordHook hook(state.recording, desktop);
  ASSERT_TRUE(hook.SetHook());
  std::atomic<bool> done{false};
  std::thread recorder([&] {
    for (std::uint32_t i = 0; !done; ++i) {
      EVENTMSG key{WM_KEYDOWN, i, 1, i, 0};
      JournalRecordProc(HC_ACTION, 0, &key);
    }
  });
  int slipped = 0;
  for (int round = 0; round < kRounds; ++round) {
    state.recording.recording = true;
    std::this_thread::yield();
    state.recording.stopRecordingAndClear();
    std::this_thread::yield();
    if (!state.recording.eventsList.empty()) ++slipped;
  }
  done = true;
  recorder.join();
  EXPECT_EQ(slipped, 0);
}

}  // namespace
}  // namespace mv::testing
