// The record hook on the simulated desktop: what it stores under each
// option, the held free move and its screen-change star, Pause, the button.
#include "macro/record_hook.h"

#include <gtest/gtest.h>

#include "macro/event_steps.h"
#include "macro/macro_fixture.h"

namespace mv::testing {
namespace {

class RecordHookTest : public MacroFixture {
 protected:
  RecordHookTest() : hook(state.recording, desktop) {}
  void startRecording(std::uint32_t at = 1000) {
    desktop.advanceClock(at - desktop.tickCount());
    startStopRecording(state, controls, desktop, hook, playback);
  }
  // The desktop hands the hook the event the record stands for.
  void feed(const EVENTMSG& e) { desktop.feedRecordedEvent(decodeEvent(e).value()); }
  std::vector<EVENTMSG> stored() {
    std::vector<EVENTMSG> out;
    while (auto e = state.recording.eventsList.front()) {
      out.push_back(*e);
      state.recording.eventsList.pop_front();
    }
    return out;
  }
  void options(bool onlyWhenClicked, bool screenChanges) {
    state.recording.onlyRecordMouseMovementWhenClicked = onlyWhenClicked;
    state.recording.recordMouseWhenScreenChanges = screenChanges;
  }

  RecordHook hook;
};

TEST_F(RecordHookTest, TheButtonStartsAndStopsRecording) {
  state.recording.eventsList.push_back(move(9, 9, 9));
  startRecording(1000);
  EXPECT_EQ(controls.status(), "Recording - Press Pause/Break to Stop Recording");
  EXPECT_TRUE(state.recording.recording);
  EXPECT_TRUE(state.capture.mouse_seek);
  EXPECT_TRUE(state.recording.eventsList.empty());  // left over from before
  feed(event(WM_KEYDOWN, 0x41, 1, 1250, 7));
  // Stopping leaves unhanded events in the list and out of the script.
  startStopRecording(state, controls, desktop, hook, playback);
  EXPECT_EQ(controls.status(), "Recording stoped");
  EXPECT_FALSE(state.recording.recording);
  interpreter.tick();
  EXPECT_EQ(script(), (std::vector<std::string>{":start", ":end"}));
  EXPECT_EQ(stored(), std::vector<EVENTMSG>{event(WM_KEYDOWN, 0x41, 1, 250, 7)});
}

// The click on the button that stops a recording: its press, handed over
// before its release stopped the recording, leaves the script again; a
// click the user finished, or a press line the user edited, stays.
TEST_F(RecordHookTest, ThePressOfTheClickThatStopsARecordingIsNotKept) {
  auto record = [&](const std::vector<EVENTMSG>& events) {
    setScript({":start", ":end"}, 0);
    startRecording(1000);
    for (const EVENTMSG& e : events) {
      feed(e);
      interpreter.tick();
    }
  };
  const EVENTMSG press = event(WM_LBUTTONDOWN, 40, 50, 1100), release = event(WM_LBUTTONUP, 40, 50, 1150);
  const EVENTMSG key = event(WM_KEYDOWN, 0x41, 1, 1200);
  const EVENTMSG stopPress = event(WM_LBUTTONDOWN, 700, 300, 1300);

  record({press, release, key, stopPress});
  startStopRecording(state, controls, desktop, hook, playback);
  const std::vector<std::string> kept = {":start", messageLine(event(WM_LBUTTONDOWN, 40, 50, 100)),
                                         messageLine(event(WM_LBUTTONUP, 40, 50, 150)),
                                         messageLine(event(WM_KEYDOWN, 0x41, 1, 200)), ":end"};
  EXPECT_EQ(script(), kept);
  EXPECT_EQ(selection(), 3);

  record({press, release, key});
  startStopRecording(state, controls, desktop, hook, playback);
  EXPECT_EQ(script(), kept) << "no press left open";

  record({key, stopPress});
  controls.script.items[2] = "message(0, 513, 1, 1, 5)";
  startStopRecording(state, controls, desktop, hook, playback);
  EXPECT_EQ(script().size(), 4u) << "an edited line is the user's";
}

TEST_F(RecordHookTest, TheButtonDoesNothingWhileAScriptRuns) {
  state.run.running = true;
  startRecording();
  EXPECT_FALSE(state.recording.recording);
  EXPECT_EQ(controls.status(), "|");
}

TEST_F(RecordHookTest, ADesktopThatCannotRecordSaysSo) {
  desktop.setRecordingAvailable(false);
  startRecording();
  EXPECT_FALSE(state.recording.recording);
  ASSERT_EQ(controls.boxes.size(), 1u);
  EXPECT_EQ(controls.boxes[0].rfind("Error: Recording is not available", 0), 0u);
  EXPECT_EQ(controls.status(), "|");
}

// Both options on: a free move is stored only when the screen around it
// changed before the next free move, with its own time.
TEST_F(RecordHookTest, FreeMovesAreStoredWhereTheScreenChanged) {
  startRecording(1000);
  feed(move(100, 100, 1010));
  feed(move(200, 200, 1020));            // nothing changed near 100,100
  desktop.setPixel(210, 190, 0x123456);  // 10 px up-right of 200,200
  feed(event(WM_KEYDOWN, 0x41, 1, 1030));
  feed(move(300, 300, 1040));
  EXPECT_EQ(stored(), (std::vector<EVENTMSG>{event(WM_KEYDOWN, 0x41, 1, 30), move(200, 200, 20)}));
  // Each star, compared and taken, is one snapshot; no single pixel reads.
  EXPECT_EQ(desktop.getPixelCalls(), 0);
}

// Free moves a few points apart share one read of the screen, and a change
// near the held move is still found, at the far end of its star too.
TEST_F(RecordHookTest, NearbyFreeMovesShareOneReadOfTheScreen) {
  startRecording(1000);
  feed(move(100, 100, 1010));
  const int before = desktop.snapshotCalls();
  feed(move(103, 98, 1020));
  feed(move(106, 96, 1030));
  EXPECT_EQ(desktop.snapshotCalls() - before, 2) << "one read per free move";
  EXPECT_TRUE(stored().empty());
  desktop.setPixel(106 - 19, 96 + 19, 0x123456);  // the last point of the held move's lower-left arm
  feed(move(110, 95, 1040));
  feed(move(200, 300, 1050));  // far away: nothing changed near 110,95
  EXPECT_EQ(stored(), (std::vector<EVENTMSG>{move(106, 96, 30)}));
}

TEST_F(RecordHookTest, TheOptionsDecideWhichMovesAreStored) {
  const struct {
    bool onlyWhenClicked, screenChanges;
    std::vector<EVENTMSG> expected;
  } cases[] = {
      {false, true, {move(1, 1, 10), event(WM_RBUTTONDOWN, 1, 1, 20), move(2, 2, 30)}},
      {false, false, {move(1, 1, 10), event(WM_RBUTTONDOWN, 1, 1, 20), move(2, 2, 30)}},
      // A move with only the right button down is a free move.
      {true, false, {event(WM_RBUTTONDOWN, 1, 1, 20)}},
  };
  for (const auto& c : cases) {
    options(c.onlyWhenClicked, c.screenChanges);
    startRecording(1000);
    feed(move(1, 1, 1010));
    feed(event(WM_RBUTTONDOWN, 1, 1, 1020));
    feed(move(2, 2, 1030));
    EXPECT_EQ(stored(), c.expected) << c.onlyWhenClicked << c.screenChanges;
    startStopRecording(state, controls, desktop, hook, playback);
  }
  options(true, false);
  startRecording(1000);
  feed(event(WM_LBUTTONDOWN, 1, 1, 1010));
  feed(move(5, 5, 1020));
  feed(event(WM_LBUTTONUP, 5, 5, 1030));
  feed(move(6, 6, 1040));
  EXPECT_EQ(stored(), (std::vector<EVENTMSG>{event(WM_LBUTTONDOWN, 1, 1, 10), move(5, 5, 20),
                                             event(WM_LBUTTONUP, 5, 5, 30)}));
}

TEST_F(RecordHookTest, NothingIsStoredWhilePauseIsHeldOrRecordingIsOff) {
  feed(event(WM_KEYDOWN, 0x41, 1, 5));
  startRecording(1000);
  desktop.setKeyDown(VK_PAUSE, true);
  feed(event(WM_KEYDOWN, 0x41, 1, 1010));
  desktop.setKeyDown(VK_PAUSE, false);
  feed(event(WM_KEYUP, 0x41, 1, 1020));
  EXPECT_EQ(stored(), std::vector<EVENTMSG>{event(WM_KEYUP, 0x41, 1, 20)});
  EXPECT_EQ(JournalRecordProc(3, 0, nullptr), 0);
}

// The release of the click that started the recording can come stamped
// before its start: it is stored at time 0, never at a wrapped time that a
// playback at speed 2 would refuse as a wait of weeks.
TEST_F(RecordHookTest, AnEventStampedBeforeTheStartIsStoredAtTimeZero) {
  options(true, true);
  startRecording(1000);
  feed(event(WM_LBUTTONUP, 5, 5, 990));
  feed(move(100, 100, 995));  // a free move, held
  desktop.setPixel(101, 101, 0xFF);
  feed(move(300, 300, 1010));
  feed(event(WM_KEYDOWN, 0x41, 1, 1200));
  feed(event(WM_KEYUP, 0x41, 1, 1250));
  const std::vector<EVENTMSG> events = stored();
  EXPECT_EQ(events, (std::vector<EVENTMSG>{event(WM_LBUTTONUP, 5, 5, 0), move(100, 100, 0),
                                           event(WM_KEYDOWN, 0x41, 1, 200), event(WM_KEYUP, 0x41, 1, 250)}));
  startStopRecording(state, controls, desktop, hook, playback);
  controls.speed = "2";
  setEvents(events);
  playback.startPlayback();
  clock.runAll();
  EXPECT_TRUE(controls.boxes.empty()) << controls.boxes.front();
  EXPECT_EQ(injectedCount(WM_KEYUP), 1);
}

// Recording never shares the list with a playback: starting one ends a
// playback still playing (a block at the end of a script, after
// "Finished"), releasing what it holds, and the playback reads no recorded
// event.
TEST_F(RecordHookTest, StartingARecordingEndsAPlaybackStillPlaying) {
  setScript({":start", "message(0, 513, 7, 8, 100)", "trail(9, 9, 5000)", ":end"});
  interpreter.run();
  interpreter.tick();
  interpreter.tick();
  EXPECT_EQ(controls.status(), "Finished");
  while (injectedCount(WM_LBUTTONDOWN) == 0 && clock.runNext()) {
  }
  ASSERT_TRUE(playback.playing());  // the press is down, the move waits
  ASSERT_TRUE(desktop.programInputHeld());
  startRecording(desktop.tickCount() + 10);
  EXPECT_TRUE(state.recording.recording);
  EXPECT_FALSE(playback.playing());
  EXPECT_FALSE(clock.pending());
  EXPECT_FALSE(desktop.programInputHeld());
  EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x201 7,8 @0", "inject 0x202 7,8 @10"}));
  feed(event(WM_KEYDOWN, 0x41, 1, desktop.tickCount() + 5));
  EXPECT_EQ(stored(), std::vector<EVENTMSG>{event(WM_KEYDOWN, 0x41, 1, 5)});
}

// A run waiting for its playback is a script running: the button leaves
// both alone.
TEST_F(RecordHookTest, TheButtonDoesNothingWhileARunWaitsForItsPlayback) {
  setScript({":start", "trail(9, 9, 5000)", "var(a=1)", ":end"});
  interpreter.run();
  interpreter.tick();
  ASSERT_FALSE(state.run.running);
  ASSERT_TRUE(playback.playing());
  const std::string status = controls.status();
  startRecording(desktop.tickCount());
  EXPECT_FALSE(state.recording.recording);
  EXPECT_TRUE(playback.playing());
  EXPECT_EQ(controls.status(), status);
}

// Run pressed while recording: the step that ends the recording refills the
// list for its playback, and a free move the record thread was storing
// meanwhile (it reads the screen before it stores) stays out of it.
TEST_F(RecordHookTest, AnEventStillBeingStoredNeverGetsIntoThePlayback) {
  setScript({":start", "message(0, 256, 65, 1, 10)", "var(a=1)", ":end"});
  startRecording(1000);
  feed(move(100, 100, 1010));
  desktop.setPixel(101, 101, 0xFF);  // the screen changed near the held move
  desktop.setSnapshotReaction([this] {
    desktop.setSnapshotReaction(nullptr);
    interpreter.run();  // on the GUI thread, while the record thread reads the screen
    interpreter.tick();
  });
  feed(move(300, 300, 1020));  // stores the held move once it has compared its star
  EXPECT_FALSE(state.recording.recording);
  ASSERT_TRUE(playback.playing());
  EXPECT_EQ(state.recording.eventsList.size(), 1u);
  clock.runAll();
  EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x100 65,1 @1010", "inject 0x101 65,1 @1010"}));
}

// A move held from before a recording started is never stored in it.
TEST_F(RecordHookTest, ANewRecordingForgetsTheHeldMove) {
  startRecording(1000);
  feed(move(100, 100, 1010));
  startStopRecording(state, controls, desktop, hook, playback);
  desktop.setPixel(101, 101, 0xFF);
  startRecording(2000);
  feed(move(400, 400, 2010));
  EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace mv::testing
