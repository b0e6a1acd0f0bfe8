// sendkeys, click and sendkeysvar: what reaches the desktop.
#include <functional>

#include "script/script_file.h"
#include "sendkeys/send_keys.h"
#include "support/core_fixture.h"

namespace mv {
namespace {

class InputCommandsTest : public testing::CoreFixture {
 protected:
  // Runs one step with the given extra variables; returns what it sent.
  std::vector<std::string> runStep(const std::string& line, std::vector<std::string> variables = {}) {
    setScript({":start", line, ":end"});
    interpreter.run();
    for (const std::string& v : variables) controls.variables.items.push_back(v);
    desktop.clearLog();
    controls.boxes.clear();
    interpreter.tick();
    return desktop.logTexts();
  }
  // Runs `lines` a tick at a time without Fast play, doing `action` once, at
  // the window's first turn while the first step types (the user pressing a
  // button meanwhile); returns what was sent.
  std::vector<std::string> runWithActionWhileTyping(std::vector<std::string> lines,
                                                    const std::function<void()>& action, int ticks) {
    setScript(std::move(lines));
    interpreter.run();
    desktop.clearLog();
    controls.fastPlayChecked = false;
    bool done = false;
    controls.onPump = [&] {
      if (done) return;
      done = true;
      action();
    };
    for (int i = 0; i < ticks; ++i) interpreter.tick();
    controls.onPump = nullptr;
    return desktop.logTexts();
  }
  // What SendKeys sends for `keys` on a fresh desktop.
  static std::vector<std::string> sent(const std::string& keys) {
    SimDesktop d;
    CSendKeys sk(d);
    sk.SendKeys(keys.c_str(), true);
    return d.logTexts();
  }
};

TEST_F(InputCommandsTest, SendkeysReplacesReferences) {
  struct Case {
    std::string line;
    std::vector<std::string> variables;
    std::string keys;
  };
  const Case cases[] = {
      {"sendkeys(Dear ~who~,{ENTER})", {"who=Bob"}, "Dear Bob,{ENTER}"},
      {"sendkeys(a~)", {""}, "a"},                     // the empty name finds an empty item
      {"sendkeys(~v~)", {"v=~x"}, "~x"},               // a value's first "~" is sent as is
      {"sendkeys(<~v~>)", {"v=a~w~", "w=Z"}, "<aZ>"},  // a later "~" opens a further reference
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runStep(c.line, c.variables), sent(c.keys)) << c.line;
    EXPECT_TRUE(controls.boxes.empty()) << c.line;
  }
}

TEST_F(InputCommandsTest, AfterAnEmptyValueItsFollowerIsPassedOver) {
  // "~e~~f~" becomes "~f~" with the scan at "f": the last "~" opens the empty name.
  EXPECT_TRUE(runStep("sendkeys(~e~~f~)", {"e=", "f=F"}).empty());
  EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error:  is not a valid variable name"});
}

TEST_F(InputCommandsTest, SendkeysWithAnUnknownReferenceSendsNothing) {
  EXPECT_TRUE(runStep("sendkeys(x~missing~)").empty());
  EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error: missing is not a valid variable name"});
  EXPECT_EQ(controls.statusText, "Stoped - error missing is not a valid variable");
  EXPECT_EQ(selection(), 2) << "the step completes";
  EXPECT_FALSE(state.run.running);
}

TEST_F(InputCommandsTest, SelfReferringValuesStopAtOnceInsteadOfGrowingForever) {
  struct Case {
    std::string line;
    std::vector<std::string> variables;
  };
  const Case cases[] = {
      {"sendkeys(~a~)", {"a=x~a~y"}},
      {"sendkeys(~a~)", {"a=x~b~!", "b=-~a~"}},
      // No reference to itself, but doubling twenty times over.
      {"sendkeys(~a0~)", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> variables = c.variables;
    if (variables.empty()) {
      for (int v = 0; v < 22; ++v)
        variables.push_back("a" + std::to_string(v) + "=.~a" + std::to_string(v + 1) + "~~a" +
                            std::to_string(v + 1) + "~");
      variables.push_back("a22=xy");
    }
    controls.variables.reads = 0;
    EXPECT_TRUE(runStep(c.line, variables).empty()) << c.line;
    EXPECT_EQ(controls.boxes,
              std::vector<std::string>{"Error: The variables in " + c.line.substr(9, c.line.size() - 10) +
                                       " expand without end"});
    EXPECT_FALSE(state.run.running);
    if (!c.variables.empty()) {
      EXPECT_LT(controls.variables.reads, 100) << c.line << ": stopped at once";
    }
  }
}

TEST_F(InputCommandsTest, AVariableMayAppearTwiceWithoutReferringToItself) {
  EXPECT_EQ(runStep("sendkeys(~a~~a~)", {"a=x~b~", "b=q"}), sent("xqxq"));
  EXPECT_TRUE(controls.boxes.empty());
}

TEST_F(InputCommandsTest, ClickMovesItsFirstMousePositionByTheLockOnOffset) {
  struct Case {
    std::string line;
    int lockx, locky;
    std::string keys;
  };
  const Case cases[] = {
      {"click({MOUSE 7  9})", 0, 0, "{MOUSE 7 9}"},
      {"click({MOUSE 1 1}{MOUSE 5 5})", 2, 2, "{MOUSE 3 3}{MOUSE 5 5}"},
      {"click(abc)", 4, 4, "abc"},
      {"click({MOUSE)", 4, 4, "{MOUSE"},
      {"click({DELAY=50}{MOUSE 100 200}{LEFTMOUSEDOWN}{LEFTMOUSEUP})", 10, -5,
       "{DELAY=50}{MOUSE 110 195}{LEFTMOUSEDOWN}{LEFTMOUSEUP}"},
  };
  for (const Case& c : cases) {
    setScript({":start", c.line, ":end"});
    interpreter.run();
    state.lockOn.lockx = c.lockx;
    state.lockOn.locky = c.locky;
    desktop.clearLog();
    interpreter.tick();
    EXPECT_EQ(desktop.logTexts(), sent(c.keys)) << c.line;
  }
}

TEST_F(InputCommandsTest, SendkeysvarSendsTheValueWithItsMarkup) {
  EXPECT_EQ(runStep("sendkeysvar(v)", {"v=a~"}), sent("a~"));
  EXPECT_TRUE(runStep("sendkeysvar(Name)", {"name=x"}).empty());
  EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error: Name is not a valid variable name"});
}

TEST_F(InputCommandsTest, InputStepsNeverChainAndDelaysPersistAcrossSteps) {
  setScript({":start", "click({DELAY=50}{MOUSE 1 1})", "sendkeys(ab)", ":end"});
  interpreter.run();
  interpreter.tick();
  EXPECT_EQ(selection(), 2);
  desktop.clearLog();
  interpreter.tick();
  EXPECT_EQ(desktop.logTexts(), (std::vector<std::string>{"sleep 50", "keydown 0x41", "keyup 0x41",
                                                          "sleep 50", "keydown 0x42", "keyup 0x42"}));
}

// The user's input reaches the window after every key event of a typing step.
TEST_F(InputCommandsTest, StopWhileAStepTypesEndsTheTypingAtTheNextKey) {
  setScript({":start", "sendkeys(+(abcdef))", "sendkeys(x)", ":end"});
  interpreter.run();
  desktop.clearLog();
  int pumps = 0;
  controls.onPump = [&] {
    if (++pumps == 4) interpreter.stop();  // Shift, then a's press and release, then b's press
  };
  interpreter.tick();
  EXPECT_EQ(desktop.logTexts(), sent("+(ab)")) << "b is released, Shift too, nothing after";
  EXPECT_FALSE(state.run.running);
  for (int i = 0; i < 3; ++i) interpreter.tick();
  EXPECT_EQ(desktop.logTexts(), sent("+(ab)")) << "the run stays stopped";
}

// Keys typed into the window itself have reached it when the window takes
// its turn after each of them; keys aimed elsewhere are not waited for.
TEST_F(InputCommandsTest, KeysTypedIntoTheWindowReachItBeforeItsTurn) {
  for (bool focus : {false, true}) {
    SCOPED_TRACE(focus ? "the window has the focus" : "another window has the focus");
    setScript({":start", "sendkeys(aB)", ":end"});
    controls.keyboardFocus = focus;
    const int syncsBefore = desktop.inputSyncs();
    std::vector<int> syncsAtPump;
    controls.onPump = [&] { syncsAtPump.push_back(desktop.inputSyncs() - syncsBefore); };
    interpreter.run();
    interpreter.tick();
    ASSERT_EQ(syncsAtPump.size(), 6u) << "a's press and release, Shift, B's press and release, Shift";
    for (std::size_t i = 0; i < syncsAtPump.size(); ++i)
      EXPECT_EQ(syncsAtPump[i], focus ? static_cast<int>(i) + 1 : 0) << "turn " << i;
  }
}

TEST_F(InputCommandsTest, RunPressedWhileAStepTypesNeitherSkipsNorRepeatsALine) {
  const std::vector<std::string> typed = runWithActionWhileTyping(
      {":start", "sendkeys(ab)", "sendkeys(c)", ":end"}, [&] { interpreter.run(); }, 4);
  std::vector<std::string> want = sent("a");
  for (const char* keys : {"ab", "c"})
    for (const std::string& event : sent(keys)) want.push_back(event);
  EXPECT_EQ(typed, want) << "the restarted run types from its first line, once each";
  EXPECT_EQ(controls.statusText, "Finished");
}

// The user edits the script while a step types: the run neither passes over
// a line nor runs one twice, and a replaced script is met as it stands.
TEST_F(InputCommandsTest, EditsWhileAStepTypesNeitherSkipNorRepeatALine) {
  ScriptFiles files(state, controls);
  struct Case {
    const char* what;
    std::function<void()> edit;
    std::string typed;  // the keys of every step that ran, in order
    bool running;       // still running after the ticks (waiting for a selection)
  };
  const Case cases[] = {
      {"Delete of the typing step", [&] { editor.deleteStep(); }, "abcd", false},
      {"a template inserted at the typing step", [&] { editor.insertAtSelection("sendkeys(z)"); }, "abcd",
       false},
      {"move down of the typing step", [&] { editor.moveDown(); }, "abd", false},
      {"New", [&] { editor.newScript(); }, "ab", true},
      {"Open",
       [&] {
         files.showLines({"sendkeys(q)", "sendkeys(r)"});
       },
       "abqr", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> typed =
        runWithActionWhileTyping({":start", "sendkeys(ab)", "sendkeys(c)", "sendkeys(d)", ":end"}, c.edit, 8);
    std::vector<std::string> want;
    for (char key : c.typed)
      for (const std::string& event : sent(std::string(1, key))) want.push_back(event);
    EXPECT_EQ(typed, want) << c.what;
    EXPECT_EQ(state.run.running, c.running) << c.what;
  }
}

}  // namespace
}  // namespace mv
