// The playback hook and its driver on a manual clock: the schedule, the
// speed field, fast playback, the three ends, and what ends a playback early.
#include "macro/playback_hook.h"

#include <gtest/gtest.h>

#include "macro/macro_fixture.h"

namespace mv::testing {
namespace {

class PlaybackTest : public MacroFixture {
 protected:
  PlaybackTest() { state.recording.macroFastWhenNotClicked = false; }
  std::vector<std::string> play(const std::vector<EVENTMSG>& events) {
    setEvents(events);
    playback.startPlayback();
    clock.runAll();
    return injected();
  }
};

TEST_F(PlaybackTest, TheSpeedFieldDividesRecordedTimes) {
  const struct {
    const char* text;
    std::int32_t speed;
  } cases[] = {{"2", 2}, {"0", 1}, {"abc", 1}, {"-3", 1}, {"1001", 1}, {"1000", 1000}, {" +5x", 5}};
  for (const auto& c : cases) {
    controls.speed = c.text;
    playback.startPlayback();
    EXPECT_EQ(playback.currentSpeed(), c.speed) << c.text;
    playback.endPlayback();
  }
  controls.speed = "2";
  EXPECT_EQ(play({event(WM_KEYDOWN, 0x41, 1, 1000), event(WM_KEYUP, 0x41, 1, 1500)}),
            (std::vector<std::string>{"inject 0x100 65,1 @500", "inject 0x101 65,1 @750"}));
}

// With no run paused for it, the normal end sets no run going.
TEST_F(PlaybackTest, AnEmptyListEndsAtOnce) {
  play({});
  EXPECT_FALSE(playback.playing());
  EXPECT_FALSE(state.run.running);
  EXPECT_TRUE(injected().empty());
}

// The system asks again for the same event: the same event comes back and
// fast playback adjusts the schedule only once.
TEST_F(PlaybackTest, RepeatedFetchesOfOneEventAdjustOnce) {
  state.recording.macroFastWhenNotClicked = true;
  setEvents({move(1, 1, 1000), move(2, 2, 3000)});
  playback.startPlayback();
  EVENTMSG first, again;
  EXPECT_EQ(JournalPlaybackProc(HC_GETNEXT, 0, &first), 50);
  desktop.advanceClock(20);
  EXPECT_EQ(JournalPlaybackProc(HC_GETNEXT, 0, &again), 30);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, move(1, 1, 0));
  playback.endPlayback();
}

TEST_F(PlaybackTest, FastPlaybackShortensFreeMovesAndFollowsThePress) {
  state.recording.macroFastWhenNotClicked = true;
  EXPECT_EQ(play({move(1, 1, 30), move(2, 2, 2000), event(WM_LBUTTONDOWN, 2, 2, 5000), move(3, 3, 5100),
                  event(WM_LBUTTONUP, 3, 3, 5200), event(WM_KEYDOWN, 0x41, 1, 5300), move(4, 4, 5310)}),
            (std::vector<std::string>{
                "inject 0x200 1,1 @0",    // due within 50 ms: at once
                "inject 0x200 2,2 @50",   // due later: 50 ms after its fetch
                "inject 0x201 2,2 @50",   // the press at once; the rest keeps its spacing
                "inject 0x200 3,3 @150",  // a drag move
                "inject 0x202 3,3 @250", "inject 0x100 65,1 @350",
                "inject 0x200 4,4 @350",   // a free move due within 50 ms
                "inject 0x101 65,1 @350",  // the end releases the key left down
            }));
  EXPECT_FALSE(state.recording.mouseDown);
}

TEST_F(PlaybackTest, WithoutFastPlaybackEveryEventKeepsItsTime) {
  state.recording.mouseDown = true;
  EXPECT_EQ(play({move(1, 1, 30), event(WM_LBUTTONDOWN, 1, 1, 2000), move(2, 2, 2100)}),
            (std::vector<std::string>{"inject 0x200 1,1 @30", "inject 0x201 1,1 @2000",
                                      "inject 0x200 2,2 @2100", "inject 0x202 2,2 @2100"}));
  EXPECT_FALSE(state.recording.mouseDown);  // as startPlayback left it
}

TEST_F(PlaybackTest, AWaitOverTenSecondsEndsWithAWarning) {
  play({event(WM_KEYDOWN, 0x10, 1, 100), event(WM_KEYDOWN, 0x41, 1, 10200)});
  EXPECT_FALSE(playback.playing());
  EXPECT_FALSE(state.run.running);
  EXPECT_EQ(controls.boxes, std::vector<std::string>{"Macrovane test: delta is greater than 10000"});
  // The unplayed event stays; the key it pressed is released.
  EXPECT_EQ(state.recording.eventsList.size(), 1u);
  EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x100 16,1 @100", "inject 0x101 16,1 @100"}));
}

TEST_F(PlaybackTest, AnEventOverdueByTenSecondsEndsWithFiveBoxes) {
  setEvents({move(1, 1, 10), move(2, 2, 20)});
  playback.startPlayback();
  desktop.advanceClock(10050);
  clock.runAll();
  EXPECT_FALSE(playback.playing());
  EXPECT_FALSE(state.run.running);
  EXPECT_EQ(controls.boxes, (std::vector<std::string>{"Delta: -10040", "start time: 0", "GetTickCount: 10050",
                                                      "eventsList.front().time: 10", "TimeSkip: 0"}));
}

// The hook's ends take effect on the GUI thread: until its event loop has
// run the end the playback thread handed over, the playback still plays (a
// run waiting for it still waits), what it pressed is still down, and no
// box is shown.
TEST_F(PlaybackTest, AnEndTakesEffectWhenTheGuiThreadRunsIt) {
  const struct {
    std::vector<EVENTMSG> events;
    std::vector<std::string> boxes;
  } cases[] = {
      {{event(WM_KEYDOWN, 0x41, 1, 10)}, {}},
      {{event(WM_KEYDOWN, 0x41, 1, 10), event(WM_KEYUP, 0x41, 1, 10100)},
       {"Macrovane test: delta is greater than 10000"}},
  };
  for (const auto& c : cases) {
    controls.boxes.clear();
    setEvents(c.events);
    playback.startPlayback();
    while (clock.runTurn()) {
    }
    EXPECT_TRUE(playback.playing());
    EXPECT_TRUE(desktop.programInputHeld());
    EXPECT_TRUE(controls.boxes.empty());
    clock.runPosted();
    EXPECT_FALSE(playback.playing());
    EXPECT_FALSE(desktop.programInputHeld());
    EXPECT_EQ(controls.boxes, c.boxes);
  }
}

// An end handed over just before a Stop belongs to the stopped playback: it
// leaves the one started next alone.
TEST_F(PlaybackTest, AnEndOfAStoppedPlaybackLeavesTheNextOneAlone) {
  setEvents({event(WM_KEYDOWN, 0x41, 1, 10)});
  playback.startPlayback();
  while (clock.runTurn()) {
  }
  interpreter.stop();
  setEvents({move(1, 1, 500)});
  playback.startPlayback();
  clock.runPosted();
  EXPECT_TRUE(playback.playing());
  clock.runAll();
  EXPECT_FALSE(playback.playing());
  EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x100 65,1 @10", "inject 0x101 65,1 @10",
                                                  "inject 0x200 1,1 @510"}));
}

// Stop, Run and Run from end a playback: it never resumes a stopped run,
// and nothing it pressed stays held.
TEST_F(PlaybackTest, RunControlEndsThePlaybackAndReleasesWhatItHolds) {
  for (auto control : {&Interpreter::stop, &Interpreter::runFrom}) {
    desktop.clearLog();
    setEvents({event(WM_KEYDOWN, 0x10 | (50 << 8), 1, 0), event(WM_LBUTTONDOWN, 7, 8, 0), move(1, 1, 500)});
    playback.startPlayback();
    clock.runNext();
    (interpreter.*control)();
    EXPECT_FALSE(playback.playing());
    EXPECT_FALSE(clock.pending());
    EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x100 12816,1 @0", "inject 0x201 7,8 @0",
                                                    "inject 0x202 7,8 @0", "inject 0x101 12816,1 @0"}));
    state.run.running = false;
  }
}

// No playback ends with input held that it pressed: its normal end releases
// a press the block left without its release (buttons where the pointer
// is), and a new start releases whatever an earlier playback still held.
TEST_F(PlaybackTest, ANormalEndReleasesWhatTheBlockLeftDown) {
  EXPECT_EQ(play({event(WM_KEYDOWN, 0x10 | (50 << 8), 1, 5), event(WM_LBUTTONDOWN, 300, 300, 10),
                  move(310, 320, 20)}),
            (std::vector<std::string>{"inject 0x100 12816,1 @5", "inject 0x201 300,300 @10",
                                      "inject 0x200 310,320 @20", "inject 0x202 310,320 @20",
                                      "inject 0x101 12816,1 @20"}));
  EXPECT_FALSE(desktop.programInputHeld());

  desktop.clearLog();
  setEvents({event(WM_RBUTTONDOWN, 1, 1, 0), move(2, 2, 500)});
  playback.startPlayback();
  clock.runNext();
  playback.uninstall_playback_hook();  // the hook alone removed, nothing released yet
  ASSERT_TRUE(desktop.programInputHeld());
  setEvents({move(3, 3, 10)});
  playback.startPlayback();
  EXPECT_FALSE(desktop.programInputHeld());
  EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x204 1,1 @20", "inject 0x205 1,1 @20"}));
  playback.endPlayback();
}

// A second playback never runs beside the first.
TEST_F(PlaybackTest, StartingAgainEndsTheFirstPlayback) {
  setEvents({event(WM_KEYDOWN, 0x41, 1, 0), move(1, 1, 500)});
  playback.startPlayback();
  clock.runNext();
  setEvents({move(2, 2, 10)});
  playback.startPlayback();
  clock.runAll();
  EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x100 65,1 @0", "inject 0x101 65,1 @0",
                                                  "inject 0x200 2,2 @10"}));
}

class StopKeyTest : public MacroFixture {};

// The stop key ends a typing step before its next key, and a playback.
TEST_F(StopKeyTest, ThePauseKeyStopsARunAndItsPlayback) {
  setScript({":start", "sendkeys(+({DELAY=100}abcdef))", ":end"});
  int pumps = 0;
  controls.onPump = [&] {
    if (++pumps == 4) desktop.pressStopKey();
  };
  interpreter.run();
  interpreter.tick();
  EXPECT_FALSE(state.run.running);
  EXPECT_EQ(controls.status(), "Stoped by the Pause key");
  EXPECT_FALSE(desktop.isKeyDown(VK_SHIFT));

  setEvents({move(1, 1, 0), move(2, 2, 500)});
  playback.startPlayback();
  clock.runNext();
  desktop.pressStopKey();
  interpreter.tick();
  EXPECT_FALSE(playback.playing());
}

// With no run and no playback (while recording, say) the key stops nothing.
TEST_F(StopKeyTest, ThePauseKeyAloneChangesNothing) {
  state.recording.recording = true;
  desktop.pressStopKey();
  interpreter.tick();
  EXPECT_TRUE(state.recording.recording);
  EXPECT_EQ(controls.status(), "|");
  EXPECT_FALSE(state.recording.stopKeyPressed);
}

}  // namespace
}  // namespace mv::testing
