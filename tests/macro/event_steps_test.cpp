// Recorded events as message and trail lines: writing, reading back, the
// hand-over into the script and the message/trail command.
#include "macro/event_steps.h"

#include <gtest/gtest.h>

#include <functional>

#include "macro/macro_fixture.h"

namespace mv::testing {
namespace {

TEST(EventFieldTest, ReadsEveryWrittenPatternBack) {
  const struct {
    const char* text;
    std::uint32_t value;
  } cases[] = {
      {"431", 431},
      {"  12", 12},
      {"4294967196", 4294967196u},
      {"-100", 4294967196u},
      {"4294967295", 0xFFFFFFFFu},
      {"+7", 7},
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {"-", 0},
      {"99999999999999999999", 1661992959u},
  };
  for (const auto& c : cases) EXPECT_EQ(readEventField(c.text), c.value) << c.text;
}

TEST(EventLineTest, EventsRoundTripThroughTheirLines) {
  const EVENTMSG events[] = {
      event(WM_LBUTTONDOWN, 431, 288, 2465, 66010),
      event(WM_KEYDOWN, 0x41 | (38 << 8), 1, 0, 0xFFFFFFFF),
      event(WM_MOUSEWHEEL, 5, 7 | (0xFF88u << 16), 4294967295u, 3),
  };
  for (const EVENTMSG& e : events) {
    const std::string line = messageLine(e);
    ASSERT_EQ(eventsOfLine(line), std::vector<EVENTMSG>{e}) << line;
  }
  EXPECT_EQ(messageLine(events[0]), "message(66010, 513, 431, 288, 2465)");
  EXPECT_EQ(trailLine(move(4294967196u, 5, 6)), "trail(4294967196, 5, 6)");
  EXPECT_EQ(eventsOfLine("trail(431, 288, 2300, 433, 290, 2340)"),
            (std::vector<EVENTMSG>{move(431, 288, 2300), move(433, 290, 2340)}));
}

// Short or ragged lines read by the same rules and never past their text.
TEST(EventLineTest, MalformedLinesReadFieldByField) {
  EXPECT_EQ(eventsOfLine("trail(1, 2)"), std::vector<EVENTMSG>{move(1, 2, 0)});
  EXPECT_EQ(eventsOfLine("trail(1, 2, 3, 4)"), (std::vector<EVENTMSG>{move(1, 2, 3), move(4, 0, 0)}));
  EXPECT_EQ(eventsOfLine("trail(1, 2, 3, )"), (std::vector<EVENTMSG>{move(1, 2, 3), move(0, 0, 0)}));
  EXPECT_EQ(eventsOfLine("message(7, 513)"), std::vector<EVENTMSG>{event(513, 0, 0, 0, 7)});
  EXPECT_EQ(eventsOfLine("message(1,2,3,4,5)"), std::vector<EVENTMSG>{event(0, 0, 0, 0, 1)});
  EXPECT_EQ(eventsOfLine("trail("), std::vector<EVENTMSG>{move(0, 0, 0)});
  EXPECT_TRUE(eventsOfLine("trail").empty());
  EXPECT_TRUE(eventsOfLine("click(1, 2)").empty());
}

class HandOverTest : public MacroFixture {
 protected:
  void record(std::vector<EVENTMSG> events) {
    state.recording.recording = true;
    for (const EVENTMSG& e : events) state.recording.eventsList.push_back(e);
    interpreter.tick();
  }
};

TEST_F(HandOverTest, ANewScriptGrowsBetweenStartAndEnd) {
  record({event(WM_KEYDOWN, 0x41, 1, 10, 5), event(WM_KEYUP, 0x41, 1, 20, 5)});
  EXPECT_EQ(script(), (std::vector<std::string>{":start", "message(5, 256, 65, 1, 10)",
                                                "message(5, 257, 65, 1, 20)", ":end"}));
  EXPECT_EQ(selection(), 2);
  EXPECT_TRUE(state.recording.eventsList.empty());
}

TEST_F(HandOverTest, LinesGoAfterTheSelectedCommandInOrder) {
  setScript({":start", "click({MOUSE 1 1})", "delay(5)", ":end"}, 1);
  state.capture.mouse_seek = true;
  record({event(WM_KEYDOWN, 0x41, 1, 10), event(WM_KEYUP, 0x41, 1, 20)});
  EXPECT_EQ(script(), (std::vector<std::string>{":start", "click({MOUSE 1 1})", "message(0, 256, 65, 1, 10)",
                                                "message(0, 257, 65, 1, 20)", "delay(5)", ":end"}));
  EXPECT_FALSE(state.capture.mouse_seek);
}

// A trail line grows only while it is the selected line.
TEST_F(HandOverTest, MovesExtendTheSelectedTrailOnly) {
  record({move(1, 2, 3), event(WM_LBUTTONDOWN, 1, 2, 4), event(WM_LBUTTONUP, 1, 2, 5), move(6, 7, 8),
          move(9, 10, 11)});
  EXPECT_EQ(script(),
            (std::vector<std::string>{":start", "trail(1, 2, 3)", "message(0, 513, 1, 2, 4)",
                                      "message(0, 514, 1, 2, 5)", "trail(6, 7, 8, 9, 10, 11)", ":end"}));
  setScript({":start", "trail(1, 2, 3)", ":end"}, 1);
  record({move(4, 5, 6)});
  EXPECT_EQ(script()[1], "trail(1, 2, 3, 4, 5, 6)");
}

TEST_F(HandOverTest, NothingIsWrittenWhileNotRecordingOrIntoAnEmptyList) {
  state.recording.eventsList.push_back(move(1, 2, 3));
  interpreter.tick();
  EXPECT_EQ(script(), (std::vector<std::string>{":start", ":end"}));
  state.recording.eventsList.clear();
  setScript({});
  record({move(1, 2, 3)});
  EXPECT_EQ(script(), std::vector<std::string>{"trail(1, 2, 3)"});
  EXPECT_EQ(selection(), 0);
}

class MessageCommandTest : public MacroFixture {};

// One message line plays its whole block; the script waits for the
// playback and goes on after the block.
TEST_F(MessageCommandTest, ABlockPlaysThenTheScriptGoesOn) {
  setScript({":start", "message(0, 513, 10, 20, 100)", "trail(11, 21, 150, 12, 22, 200)",
             "click({MOUSE 5 5}{LEFTMOUSEDOWN}{LEFTMOUSEUP})", ":end"});
  state.recording.recording = true;
  state.recording.macroFastWhenNotClicked = false;
  interpreter.run();
  interpreter.tick();
  EXPECT_FALSE(state.run.running);
  EXPECT_FALSE(state.recording.recording);
  EXPECT_EQ(selection(), 3);
  EXPECT_EQ(state.recording.eventsList.size(), 3u);
  clock.runAll();
  // The press the block left down is released where the pointer ended.
  EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x201 10,20 @100", "inject 0x200 11,21 @150",
                                                  "inject 0x200 12,22 @200", "inject 0x202 12,22 @200"}));
  EXPECT_TRUE(state.run.running);
  interpreter.tick();
  EXPECT_EQ(desktop.logTexts().back(), "mouse left up");  // the click line ran
}

// With no command after the block the run finishes while the block plays,
// and the playback's end sets no finished run going again.
TEST_F(MessageCommandTest, WithNoCommandAfterTheBlockTheRunFinishesOnce) {
  setScript({":start", "trail(1, 2, 30)", ":end"});
  interpreter.run();
  interpreter.tick();
  interpreter.tick();
  EXPECT_EQ(controls.status(), "Finished");
  EXPECT_TRUE(playback.playing());
  clock.runAll();
  EXPECT_FALSE(state.run.running);
  EXPECT_EQ(state.run.resumeLine, -1);
  interpreter.tick();
  EXPECT_EQ(controls.status(), "Finished");
  EXPECT_EQ(injected(), std::vector<std::string>{"inject 0x200 1,2 @0"});  // a fast free move
}

// A script that is only a block, without markers, plays it once: its last
// line completes the run, and nothing runs it again.
TEST_F(MessageCommandTest, AScriptOfOnlyABlockPlaysItOnce) {
  setScript({"trail(10, 10, 100)"});
  interpreter.run();
  interpreter.tick();
  EXPECT_EQ(controls.status(), "Finished");
  EXPECT_FALSE(state.run.running);
  for (int i = 0; i < 20; ++i) {
    clock.runAll();
    desktop.advanceClock(100);
    interpreter.tick();
  }
  EXPECT_FALSE(playback.playing());
  EXPECT_FALSE(state.run.running);
  EXPECT_EQ(injected(), std::vector<std::string>{"inject 0x200 10,10 @50"});  // once, fast
}

// Whatever a played event does to the window that gets it (on a desktop
// with a window manager, the program's own window may lie under a recorded
// click), the playback reaches its end and a run paused for it goes on once,
// after the block, or ends as the event made it end.
class PlayedEventsTest : public MacroFixture {
 protected:
  // Keys, then a click, then one more step: the script that never finished
  // under openbox, where the click selected a line of the block.
  PlayedEventsTest() {
    setScript({":start", "message(0, 256, 9032, 1, 300)", "message(0, 257, 9032, 1, 350)",
               "message(0, 513, 191, 180, 600)", "message(0, 514, 191, 180, 650)", "var(done=1)", ":end"});
  }
  // Runs the script; `onPress` is what the window under the played button
  // press does with it, on the GUI thread, while the playback goes on.
  void runWhilePressesDo(std::function<void()> onPress) {
    desktop.setInjectReaction([this, onPress](const InputEvent& e) {
      if (e.kind == InputKind::ButtonDown && e.button == MouseButton::Left) windowHandles(onPress);
    });
    interpreter.run();
    ASSERT_TRUE(runUntilIdle()) << "still " << (playback.playing() ? "playing" : "running") << " at "
                                << controls.status();
    EXPECT_FALSE(desktop.programInputHeld());
  }
  void expectFinishedOnce() {
    EXPECT_EQ(controls.status(), "Finished");
    EXPECT_EQ(controls.variables.items.back(), "done=1");
    EXPECT_EQ(injectedCount(WM_LBUTTONDOWN), 1) << "the block played once";
  }
};

TEST_F(PlayedEventsTest, AClickSelectingALineOfTheBlockDoesNotPlayItAgain) {
  for (int line : {3, 1, 0, -1}) {
    SCOPED_TRACE(line);
    desktop.clearLog();
    runWhilePressesDo([&] { controls.script.select(line); });
    expectFinishedOnce();
  }
}

TEST_F(PlayedEventsTest, EditsMadeByTheClickAreFollowed) {
  // Delete on a line of the block, above the line the run goes on from.
  runWhilePressesDo([&] {
    controls.script.select(1);
    editor.deleteStep();
  });
  expectFinishedOnce();
  // A step inserted into the block.
  desktop.clearLog();
  runWhilePressesDo([&] {
    controls.script.select(1);
    editor.insertAtSelection("delay(1)");
  });
  expectFinishedOnce();
  EXPECT_EQ(script()[1], "delay(1)");
  // The line the run goes on from moved up into the block.
  desktop.clearLog();
  setScript({":start", "message(0, 513, 191, 180, 600)", "message(0, 514, 191, 180, 650)", "var(done=1)",
             "var(after=1)", ":end"});
  runWhilePressesDo([&] {
    controls.script.select(3);
    editor.moveUp();
  });
  EXPECT_EQ(controls.status(), "Finished");
  EXPECT_EQ(controls.variables.items.back(), "after=1");
}

TEST_F(PlayedEventsTest, TheRecordButtonDoesNotStartWhileTheRunWaits) {
  RecordHook hook(state.recording, desktop);
  runWhilePressesDo([&] { startStopRecording(state, controls, desktop, hook, playback); });
  expectFinishedOnce();
  EXPECT_FALSE(state.recording.recording);
}

TEST_F(PlayedEventsTest, StopAndRunFromEndThePlaybackAsTheyWould) {
  runWhilePressesDo([&] { interpreter.stop(); });
  EXPECT_EQ(controls.status(), "Stoped");
  EXPECT_EQ(injected().back().rfind("inject 0x202 191,180 @", 0), 0u);  // the press released at once
  EXPECT_EQ(injectedCount(WM_LBUTTONUP), 1);
  desktop.clearLog();
  runWhilePressesDo([&] { interpreter.runFrom(); });
  expectFinishedOnce();
}

TEST_F(MessageCommandTest, ThePlaybackButtonPlaysEveryEventLine) {
  setScript({":start", "trail(1, 2, 3)", "click({MOUSE 5 5}{LEFTMOUSEDOWN}{LEFTMOUSEUP})",
             "message(0, 256, 65, 1, 9)", ":end"});
  state.recording.recording = true;
  playWholeScript(state, controls, playback);
  EXPECT_EQ(controls.status(), "Playing");
  EXPECT_EQ(selection(), 4);
  EXPECT_FALSE(state.recording.recording);
  clock.runAll();
  // The move, the key, and the key's release at the end.
  EXPECT_EQ(injected().size(), 3u);
}

}  // namespace
}  // namespace mv::testing
