// Selecting, writing back, inserting, deleting and moving script steps.
#include "support/core_fixture.h"

namespace mv {
namespace {

class ScriptEditorTest : public testing::CoreFixture {
 protected:
  void selectByUser(int index) {
    controls.script.selected = index;
    editor.stepSelected();
  }
};

TEST_F(ScriptEditorTest, SelectingAStepFillsTheEditorAndArmsCapture) {
  struct Case {
    std::string line;
    std::string editorText;
    bool mouseSeek;
    int waitpixels;
  };
  const Case cases[] = {
      {"click(10)", "10", true, 0},         {"waitpixel(1,2,3,4,5)", "1,2,3,4,5", true, 0},
      {"waitpixels(1,2)", "1,2", false, 2}, {"lockon(1,2)", "1,2", false, 0},
      {"sendkeys(abc)", "abc", false, 0},
  };
  for (const Case& c : cases) {
    setScript({":start", c.line, ":end"});
    controls.statusText = "old";
    state.capture.waitpixels = 1;
    selectByUser(1);
    EXPECT_EQ(controls.editor, c.editorText) << c.line;
    EXPECT_EQ(state.capture.mouse_seek, c.mouseSeek) << c.line;
    EXPECT_EQ(state.capture.waitpixels, c.waitpixels) << c.line;
    EXPECT_EQ(controls.statusText, "");
    EXPECT_TRUE(controls.frameFocused);
    EXPECT_EQ(script()[1], c.line);
  }
}

TEST_F(ScriptEditorTest, SelectingRewritesTheLastCharacterAsAParenthesis) {
  setScript({":start", "sendkeys(abc", "delay(", ":end"});
  selectByUser(1);
  EXPECT_EQ(script()[1], "sendkeys(ab)");
  selectByUser(2);
  EXPECT_EQ(script()[2], "delay()");
  EXPECT_EQ(controls.editor, "");
}

TEST_F(ScriptEditorTest, MarkerKeepsTheEditorAndTypingChangesNothing) {
  setScript({":start", "click(10)", ":end"});
  selectByUser(1);
  selectByUser(2);
  EXPECT_EQ(controls.editor, "10");
  EXPECT_FALSE(state.capture.mouse_seek);
  controls.setEditorText("99");
  EXPECT_EQ(script(), (std::vector<std::string>{":start", "click(10)", ":end"}));
}

TEST_F(ScriptEditorTest, WriteBackDropsLineBreaksAndRespectsCanUpdate) {
  setScript({":start", "sendkeys(x)", ":end"});
  selectByUser(1);
  controls.setEditorText("a\r\nb\nc");
  EXPECT_EQ(script()[1], "sendkeys(abc)");
  EXPECT_EQ(selection(), 1);
  state.canUpdate = false;
  controls.setEditorText("zzz");
  EXPECT_EQ(script()[1], "sendkeys(abc)");
}

TEST_F(ScriptEditorTest, InsertAtSelection) {
  struct Case {
    std::vector<std::string> before;
    int selected;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{":start", "a", ":end"}, 0, {":start", "N", "a", ":end"}},
      {{":start", "a", ":end"}, -1, {":start", "N", "a", ":end"}},
      {{":start", "a", ":end"}, 2, {":start", "a", "N", ":end"}},
      {{":start", "a", ":end"}, 1, {":start", "N", "a", ":end"}},
      {{"only"}, -1, {"only", "N"}},
      {{}, -1, {}},
  };
  for (const Case& c : cases) {
    setScript(c.before, c.selected);
    bool inserted = editor.insertAtSelection("N");
    EXPECT_EQ(script(), c.after);
    EXPECT_EQ(inserted, !c.before.empty());
    if (inserted) {
      EXPECT_EQ(script()[selection()], "N");
    }
  }
}

TEST_F(ScriptEditorTest, Delete) {
  struct Case {
    std::vector<std::string> before;
    int selected;
    std::vector<std::string> after;
    int selectedAfter;
  };
  const Case cases[] = {
      {{":start", "a", "b", ":end"}, 1, {":start", "b", ":end"}, 1},
      {{":start", "a", ":end"}, 0, {":start", "a", ":end"}, 0},
      {{":start", "a", ":end"}, 2, {":start", "a", ":end"}, 2},
      {{":start", "a", ":end"}, -1, {":start", "a", ":end"}, -1},
      {{":start", "a", "b"}, 2, {":start", "a"}, 1},
      {{"x"}, 0, {}, -1},
  };
  for (const Case& c : cases) {
    setScript(c.before, c.selected);
    controls.editor = "kept";
    editor.deleteStep();
    EXPECT_EQ(script(), c.after);
    EXPECT_EQ(selection(), c.selectedAfter);
    EXPECT_EQ(controls.editor, "kept");
  }
}

TEST_F(ScriptEditorTest, MoveUpAndDown) {
  struct Case {
    bool up;
    std::vector<std::string> before;
    int selected;
    std::vector<std::string> after;
    int selectedAfter;
  };
  const Case cases[] = {
      {true, {":start", "A", ":end"}, 1, {":start", "A", ":end"}, 1},
      {false, {":start", "A", ":end"}, 1, {":start", "A", ":end"}, 1},
      {false, {":start", "A", "B", ":end"}, 1, {":start", "B", "A", ":end"}, 2},
      {true, {":start", "A", "B", ":end"}, 2, {":start", "B", "A", ":end"}, 1},
      {true, {":start", "A", ":end"}, 2, {":start", "A", ":end"}, 2},
      {false, {"A", ":start", "B", ":end"}, 1, {"A", ":start", "B", ":end"}, 1},
      {true, {":start", "A", "B"}, -1, {":start", "A", "B"}, -1},
  };
  for (const Case& c : cases) {
    setScript(c.before, c.selected);
    c.up ? editor.moveUp() : editor.moveDown();
    EXPECT_EQ(script(), c.after);
    EXPECT_EQ(selection(), c.selectedAfter);
  }
}

TEST_F(ScriptEditorTest, NewScriptLeavesRunStateAndEditorAlone) {
  setScript({":start", "a", ":end"}, 1);
  state.run.running = true;
  controls.editor = "kept";
  editor.newScript();
  EXPECT_EQ(script(), (std::vector<std::string>{":start", ":end"}));
  EXPECT_EQ(selection(), -1);
  EXPECT_TRUE(state.run.running);
  EXPECT_EQ(controls.editor, "kept");
}

}  // namespace
}  // namespace mv
