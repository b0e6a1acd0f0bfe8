// The run loop on test commands: dispatch, completion, pending steps,
// Fast play chaining, delays, unrecognized commands and error stops.
#include <functional>
#include <string>
#include <vector>

#include "support/core_fixture.h"
#include "text/ascii_text.h"

namespace mv {
namespace {

std::vector<std::string> executed;  // "name(args)" of every handled step

StepOutcome record(Interpreter&, const Step& step) {
  executed.push_back(std::string(step.name) + "(" + std::string(step.args) + ")");
  return StepOutcome::complete;
}
StepOutcome chain(Interpreter& in, const Step& step) {
  record(in, step);
  return StepOutcome::chainNext;
}
// Pending until it has waited as many ticks as its argument says.
StepOutcome wait(Interpreter& in, const Step& step) {
  record(in, step);
  RunState& run = in.state().run;
  run.waitcounter++;
  return run.waitcounter <= atoiText(step.args) ? StepOutcome::wait : StepOutcome::complete;
}
StepOutcome delay(Interpreter& in, const Step& step) {
  record(in, step);
  in.state().run.wdelay = atoiText(step.args);
  return StepOutcome::complete;
}
StepOutcome fail(Interpreter& in, const Step& step) {
  record(in, step);
  in.errorStop("bad " + std::string(step.args), "Stoped - error " + std::string(step.args));
  return StepOutcome::complete;
}
// Jumps back to the first line, chaining: an endless Fast play loop. Each
// pass takes a millisecond of the simulated clock.
StepOutcome back(Interpreter& in, const Step&) {
  static_cast<SimDesktop&>(in.desktop()).advanceClock(1);
  in.controls().scriptList().select(0);
  return StepOutcome::chainNext;
}
// Runs again from scratch once, then completes.
StepOutcome again(Interpreter& in, const Step& step) {
  record(in, step);
  in.state().run.waitcounter = 7;
  return executed.size() < 2 ? StepOutcome::repeat : StepOutcome::complete;
}
// Completes and lets the run wait for something outside the tick.
StepOutcome hold(Interpreter& in, const Step& step) {
  record(in, step);
  return StepOutcome::pause;
}

const Command kTestCommands[] = {{"rec", record}, {"chain", chain}, {"wait", wait},   {"delay", delay},
                                 {"fail", fail},  {"back", back},   {"again", again}, {"hold", hold}};

class RunLoopTest : public testing::CoreFixture {
 protected:
  RunLoopTest() : CoreFixture(kTestCommands) { executed.clear(); }

  void runScript(std::vector<std::string> lines) {
    setScript(std::move(lines));
    interpreter.run();
  }
};

TEST_F(RunLoopTest, DefaultScriptFinishesInTheFirstTick) {
  interpreter.run();
  EXPECT_TRUE(state.run.running);
  interpreter.tick();
  EXPECT_EQ(controls.statusHistory, (std::vector<std::string>{"Running Step:0", "Finished"}));
  EXPECT_FALSE(state.run.running);
  EXPECT_EQ(state.run.phase, 0);
  EXPECT_EQ(selection(), 1);
}

TEST_F(RunLoopTest, RunResetsVariablesAndLockOnEvenWithAnEmptyScript) {
  controls.variables.items = {"a=1", "b=2"};
  state.lockOn.lockx = 5;
  controls.lockOnLabel = "Lock on 5,0";
  runScript({});
  EXPECT_EQ(controls.variables.items, (std::vector<std::string>{"clipboard=contains clipboard data"}));
  EXPECT_EQ(state.lockOn.lockx, 0);
  EXPECT_EQ(controls.lockOnLabel, "Lock on 0,0");
  EXPECT_FALSE(state.run.running);
  interpreter.runFrom();
  EXPECT_FALSE(state.run.running);
}

TEST_F(RunLoopTest, AfterResetHookAddsItsVariablesOnEveryRunBeforeTheFirstStep) {
  interpreter.setAfterReset([this] { controls.variables.append("who=Bob"); });
  std::vector<std::string> seenByFirstStep;
  setScript({"rec(x)", "rec(y)"});
  for (int pass = 0; pass < 2; ++pass) {
    controls.variables.items.push_back("stale=1");
    interpreter.run();
    seenByFirstStep = controls.variables.items;
    interpreter.tick();
  }
  EXPECT_EQ(seenByFirstStep, (std::vector<std::string>{"clipboard=contains clipboard data", "who=Bob"}));
}

TEST_F(RunLoopTest, SplitsNameAndArgumentsDroppingTheLastCharacter) {
  state.run.running = true;
  // Blanks after a closing ")" (hand editing) are not arguments; others are.
  setScript(
      {":start", "rec(500)", "rec(500", "rec(", "rec(a(b))", "rec(1)  \t", "rec(1 ", "rec( 2 ) )", ":end"},
      0);
  controls.fastPlayChecked = false;
  for (int i = 0; i < 7; ++i) interpreter.tick();
  EXPECT_EQ(executed, (std::vector<std::string>{"rec(500)", "rec(50)", "rec()", "rec(a(b))", "rec(1)",
                                                "rec(1)", "rec( 2 ) )"}));
}

TEST_F(RunLoopTest, UnrecognizedCommands) {
  struct Case {
    std::vector<std::string> script;
    std::string box;
    std::string status;
    int selection;
  };
  const Case cases[] = {
      // A line without "(" keeps the selection.
      {{":start", "hello", ":end"}, "Error: Unrecognized Command - hello", "Stoped at Step:1", 1},
      // An unknown name reports the name only and moves on.
      {{":start", "hello(1)", ":end"}, "Error: Unrecognized Command - hello", "Stoped at Step:1", 2},
      // Names are exact: no trimming, case-sensitive.
      {{":start", " rec(1)", ":end"}, "Error: Unrecognized Command -  rec", "Stoped at Step:1", 2},
      {{":start", "Rec(1)", ":end"}, "Error: Unrecognized Command - Rec", "Stoped at Step:1", 2},
      // On the last line the completion ends with "Finished".
      {{":start", "hello(1)"}, "Error: Unrecognized Command - hello", "Finished", 1},
  };
  for (const Case& c : cases) {
    controls.boxes.clear();
    runScript(c.script);
    interpreter.tick();
    EXPECT_EQ(controls.boxes, std::vector<std::string>{c.box}) << c.script[1];
    EXPECT_EQ(controls.statusText, c.status) << c.script[1];
    EXPECT_EQ(selection(), c.selection) << c.script[1];
    EXPECT_FALSE(state.run.running);
    EXPECT_EQ(state.run.phase, 0);
  }
}

TEST_F(RunLoopTest, EmptyLineEndsTheRunAsFinished) {
  runScript({":start", "rec(1)", "", "rec(2)", ":end"});
  controls.fastPlayChecked = false;
  for (int i = 0; i < 5; ++i) interpreter.tick();
  EXPECT_EQ(executed, std::vector<std::string>{"rec(1)"});
  EXPECT_EQ(controls.statusText, "Finished");
  EXPECT_EQ(selection(), 2);
}

TEST_F(RunLoopTest, FastPlayChainsOnlyStepsThatAskForIt) {
  runScript({":start", "chain(a)", "chain(b)", "rec(c)", "rec(d)", ":end"});
  interpreter.tick();
  EXPECT_EQ(executed, (std::vector<std::string>{"chain(a)", "chain(b)", "rec(c)"}));
  interpreter.tick();
  EXPECT_EQ(executed.size(), 4u);

  executed.clear();
  controls.fastPlayChecked = false;
  runScript({":start", "chain(a)", "chain(b)", ":end"});
  interpreter.tick();
  EXPECT_EQ(executed, std::vector<std::string>{"chain(a)"});
  interpreter.tick();
  EXPECT_EQ(executed.size(), 2u);
}

TEST_F(RunLoopTest, EndlessFastPlayLoopYieldsAndStopEndsIt) {
  runScript({":start", "back()", ":end"});
  interpreter.tick();  // returns after a slice instead of spinning forever
  EXPECT_EQ(controls.continuationRequests, 1);
  EXPECT_TRUE(state.run.running);
  EXPECT_EQ(state.run.phase, 0);
  interpreter.continueChain();
  EXPECT_EQ(controls.continuationRequests, 2);
  interpreter.stop();
  interpreter.continueChain();
  EXPECT_EQ(controls.continuationRequests, 2);
  EXPECT_EQ(controls.statusText, "Stoped");
}

TEST_F(RunLoopTest, ContinuationIsDroppedWhenATickTookOver) {
  runScript({":start", "back()", ":end"});
  interpreter.tick();
  interpreter.tick();  // a timer tick arrived before the continuation
  int before = controls.continuationRequests;
  interpreter.stop();
  interpreter.continueChain();
  EXPECT_EQ(controls.continuationRequests, before);
}

TEST_F(RunLoopTest, PendingStepRepeatsAndStopThenRunFromResumesIt) {
  runScript({":start", "wait(5)", "rec(after)", ":end"});
  interpreter.tick();
  interpreter.tick();
  EXPECT_EQ(selection(), 1);
  EXPECT_EQ(state.run.waitcounter, 2);
  interpreter.stop();
  EXPECT_EQ(selection(), 1);
  EXPECT_EQ(state.run.waitcounter, 0);
  interpreter.runFrom();
  for (int i = 0; i < 5; ++i) interpreter.tick();
  EXPECT_EQ(selection(), 1) << "waits from 0 again";
  interpreter.tick();
  EXPECT_EQ(selection(), 2);
  EXPECT_EQ(state.run.waitcounter, 0);
}

TEST_F(RunLoopTest, DelayCountsDownBeforeTheNextStep) {
  struct Case {
    std::string delay;
    int waitingTicks;
  };
  const Case cases[] = {{"250", 3}, {"0", 0}, {"-5", 1}, {"100", 1}, {"-2147483648", 1}};
  for (const Case& c : cases) {
    executed.clear();
    runScript({":start", "delay(" + c.delay + ")", "rec(next)", ":end"});
    interpreter.tick();
    int ticks = 0;
    while (executed.size() < 2 && ticks < 10) {
      interpreter.tick();
      ++ticks;
    }
    EXPECT_EQ(ticks - 1, c.waitingTicks) << c.delay;
  }
}

TEST_F(RunLoopTest, StopDuringADelayLeavesItCountingDown) {
  runScript({":start", "delay(250)", "rec(next)", ":end"});
  interpreter.tick();
  interpreter.tick();
  interpreter.stop();
  EXPECT_EQ(state.run.wdelay, 150);
  interpreter.run();
  interpreter.tick();
  interpreter.tick();
  EXPECT_EQ(executed.size(), 1u) << "the new run starts only when the delay has run out";
  interpreter.tick();
  EXPECT_EQ(executed, (std::vector<std::string>{"delay(250)", "delay(250)"}));
}

TEST_F(RunLoopTest, ErrorStopShowsTheBoxThenStopsAndTheStepCompletes) {
  runScript({":start", "fail(x)", "rec(never)", ":end"});
  std::string statusDuringBox;
  controls.onBox = [&] {
    statusDuringBox = controls.statusText;
    EXPECT_TRUE(state.run.running) << "the box is shown before the run stops";
    interpreter.tick();  // a nested tick of the box's modal loop
  };
  interpreter.tick();
  EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error: bad x"});
  EXPECT_EQ(controls.statusText, "Stoped - error x");
  EXPECT_EQ(selection(), 2);
  EXPECT_EQ(executed, std::vector<std::string>{"fail(x)"});
}

TEST_F(RunLoopTest, ErrorInTheLastLineEndsAsFinishedWithTheLineKept) {
  runScript({":start", "fail(x)"});
  controls.editor = "stale";
  interpreter.tick();
  EXPECT_EQ(controls.statusText, "Finished");
  EXPECT_EQ(script()[1], "fail(x)");
  EXPECT_EQ(controls.editor, "");
  EXPECT_TRUE(state.canUpdate);
}

TEST_F(RunLoopTest, RunWithoutSelectionWaitsForOneLeavingStatusAndCaptureAlone) {
  setScript({":start", "rec(1)", ":end"});
  controls.setStatus("Move the mouse");
  state.capture.mouse_seek = true;
  interpreter.runFrom();
  interpreter.tick();
  interpreter.tick();
  EXPECT_EQ(controls.statusText, "Move the mouse");
  EXPECT_TRUE(state.capture.mouse_seek);
  EXPECT_EQ(state.run.phase, 0);
  controls.script.selected = 1;
  interpreter.tick();
  EXPECT_EQ(executed, std::vector<std::string>{"rec(1)"});
}

TEST_F(RunLoopTest, MarkersAreSkippedWithinAPass) {
  runScript({":start", ":label", ":(x)", "rec(1)", ":endif", ":end"});
  interpreter.tick();
  EXPECT_EQ(executed, std::vector<std::string>{"rec(1)"});
  EXPECT_EQ(controls.statusHistory.front(), "Running Step:0");
  interpreter.tick();
  EXPECT_EQ(controls.statusHistory.back(), "Finished");
  EXPECT_EQ(selection(), 5);
}

TEST_F(RunLoopTest, RepeatRunsTheSameStepAfreshAtTheNextTick) {
  runScript({":start", "again(1)", "rec(after)", ":end"});
  interpreter.tick();
  EXPECT_EQ(selection(), 1);
  EXPECT_EQ(state.run.waitcounter, 0) << "the step starts afresh";
  EXPECT_TRUE(state.run.running);
  interpreter.tick();
  interpreter.tick();
  EXPECT_EQ(executed, (std::vector<std::string>{"again(1)", "again(1)", "rec(after)"}));
}

TEST_F(RunLoopTest, PauseCompletesTheStepAndWaitsUntilThePlaybackEnds) {
  runScript({":start", "hold(1)", "rec(after)", ":end"});
  interpreter.tick();
  EXPECT_EQ(selection(), 2);
  EXPECT_FALSE(state.run.running);
  interpreter.tick();
  EXPECT_EQ(executed.size(), 1u);
  interpreter.resumeAfterPlayback();  // what a playback's normal end does
  interpreter.tick();
  EXPECT_EQ(executed, (std::vector<std::string>{"hold(1)", "rec(after)"}));
}

// The selection may move while the run waits (a played click on the script
// list): the run goes on from the line its step completed to.
TEST_F(RunLoopTest, APausedRunGoesOnFromItsLineWhereverTheSelectionWent) {
  for (int moved : {1, 0, 3, -1}) {
    executed.clear();
    runScript({":start", "hold(1)", "rec(after)", ":end"});
    interpreter.tick();
    controls.script.select(moved);
    interpreter.resumeAfterPlayback();
    EXPECT_EQ(selection(), 2);
    interpreter.tick();
    interpreter.tick();
    EXPECT_EQ(executed, (std::vector<std::string>{"hold(1)", "rec(after)"})) << moved;
    EXPECT_EQ(controls.status(), "Finished");
  }
}

// Only a run the step paused goes on: one that finished, or that Stop, Run
// or Run from took in hand meanwhile, stays as it is.
TEST_F(RunLoopTest, OnlyARunPausedForThePlaybackResumes) {
  runScript({":start", "rec(a)", ":end"});
  interpreter.tick();
  interpreter.tick();
  ASSERT_EQ(controls.status(), "Finished");
  interpreter.resumeAfterPlayback();
  EXPECT_FALSE(state.run.running);
  runScript({":start", "hold(1)", "rec(after)", ":end"});
  interpreter.tick();
  interpreter.stop();
  interpreter.resumeAfterPlayback();
  EXPECT_FALSE(state.run.running);
  runScript({":start", "hold(1)", "rec(after)", ":end"});
  interpreter.tick();
  interpreter.resumeAfterPlayback();
  interpreter.resumeAfterPlayback();  // a second end resumes nothing more
  interpreter.tick();
  interpreter.tick();
  EXPECT_FALSE(state.run.running);
  EXPECT_EQ(controls.status(), "Finished");
}

// The line the run goes on from follows insertions, moves and deletions
// made while it waits.
TEST_F(RunLoopTest, TheLineAPausedRunGoesOnFromFollowsEdits) {
  // The line the run goes on from after `edit` of the line `selected`.
  auto resumedAt = [&](int selected, const std::function<void()>& edit) {
    runScript({":start", "hold(1)", "rec(a)", "rec(b)", ":end"});
    interpreter.tick();
    controls.script.select(selected);
    edit();
    interpreter.resumeAfterPlayback();
    return controls.script.items[static_cast<std::size_t>(selection())];
  };
  EXPECT_EQ(resumedAt(1, [&] { editor.insertAtSelection("rec(new)"); }), "rec(a)");
  EXPECT_EQ(resumedAt(2, [&] { editor.moveDown(); }), "rec(a)");
  EXPECT_EQ(resumedAt(3, [&] { editor.moveUp(); }), "rec(a)");
  EXPECT_EQ(resumedAt(1, [&] { editor.deleteStep(); }), "rec(a)");
  EXPECT_EQ(resumedAt(2, [&] { editor.deleteStep(); }), "rec(b)");
}

TEST_F(RunLoopTest, RealCommandTableKnowsNoUnlandedCommand) {
  VectorControls c;
  ProgramState s;
  Interpreter real(s, c, desktop, commandTable());
  c.script.items = {":start", "frobnicate(1)", ":end"};
  real.run();
  real.tick();
  EXPECT_EQ(c.boxes, std::vector<std::string>{"Error: Unrecognized Command - frobnicate"});
}

TEST(WriteBackHoldTest, NestedHoldsRestoreTheSettingTheyFound) {
  ProgramState state;
  {
    WriteBackHold outer(state);
    {
      WriteBackHold inner(state);
      EXPECT_FALSE(state.canUpdate);
    }
    EXPECT_FALSE(state.canUpdate) << "the outer hold is still on";
  }
  EXPECT_TRUE(state.canUpdate);
}

}  // namespace
}  // namespace mv
