// Inserting command templates, the help lines, and the Help menu texts.
#include "script/command_templates.h"

#include "support/core_fixture.h"

namespace mv {
namespace {

class CommandTemplatesTest : public testing::CoreFixture {
 protected:
  CommandTemplates templates{state, controls, editor};
};

TEST_F(CommandTemplatesTest, DelayPreparesTheEditorWithItsHint) {
  setScript({":start", ":end"}, 0);
  controls.editor = "old";
  state.capture.mouse_seek = true;
  templates.insertTemplate("delay");
  EXPECT_EQ(script(), (std::vector<std::string>{":start", "delay()", ":end"}));
  EXPECT_EQ(selection(), 1);
  EXPECT_EQ(controls.statusText, "write in how many miliseconds to delay");
  EXPECT_EQ(controls.editor, "");
  EXPECT_TRUE(controls.editorFocused);
  EXPECT_FALSE(state.capture.mouse_seek);
  EXPECT_TRUE(state.canUpdate);
}

TEST_F(CommandTemplatesTest, EntriesThatArmTheCaptureLeaveTheStatusAndFocusTheFrame) {
  struct Case {
    std::string entry;
    std::string step;
    bool mouseSeek;
    int waitpixels;
  };
  const Case cases[] = {
      {"click", "click({DELAY=50}{MOUSE 0 0}{LEFTMOUSEDOWN}{LEFTMOUSEUP})", true, 0},
      {"waitpixel", "waitpixel(0,0,c0,0,0)", true, 0},
      {"waitpixels", "waitpixels(0,0,0,0c0,0,0)", true, 2},
      {"lockon", "lockon(x,1)", false, 2},
  };
  for (const Case& c : cases) {
    setScript({":start", ":end"}, 1);
    controls.statusText = "kept";
    controls.editor = "kept";
    state.capture = CaptureState{};
    templates.insertTemplate(c.entry);
    EXPECT_EQ(script(), (std::vector<std::string>{":start", c.step, ":end"})) << c.entry;
    EXPECT_EQ(controls.statusText, "kept") << c.entry;
    EXPECT_EQ(controls.editor, "kept") << c.entry;
    EXPECT_TRUE(controls.frameFocused) << c.entry;
    EXPECT_EQ(state.capture.mouse_seek, c.mouseSeek) << c.entry;
    EXPECT_EQ(state.capture.waitpixels, c.waitpixels) << c.entry;
  }
}

TEST_F(CommandTemplatesTest, TemplateTextsSurviveTheEmptiedEditor) {
  struct Case {
    std::string entry;
    std::string step;
  };
  const Case cases[] = {{"appactivate", "sendkeys({appactivate Notepad})"},
                        {"label", ":()"},
                        {"endif", ":endif"},
                        {"getdatabase", "getdbase()"}};
  for (const Case& c : cases) {
    setScript({":start", ":end"}, 0);
    templates.insertTemplate(c.entry);
    EXPECT_EQ(script()[1], c.step);
  }
  EXPECT_EQ(controls.statusText, "text lengths,search var,dbase name eg 30,30,a,c:\\mydb.txt");
}

TEST_F(CommandTemplatesTest, AppActivateButtonKeepsTheStatus) {
  controls.statusText = "kept";
  templates.insertTemplate("appactivate", true);
  EXPECT_EQ(controls.statusText, "kept");
  templates.insertTemplate("appactivate");
  EXPECT_EQ(controls.statusText, "");
}

TEST_F(CommandTemplatesTest, NothingChosenInsertsNothingButSelectsAndEmptiesTheEditor) {
  setScript({":start", "a()", ":end"});
  controls.editor = "x";
  templates.insertTemplate("");
  EXPECT_EQ(script().size(), 3u);
  EXPECT_EQ(selection(), 1);
  EXPECT_EQ(controls.editor, "");
  EXPECT_EQ(script()[1], "a()") << "the emptied editor is not written back";
}

TEST_F(CommandTemplatesTest, HelpLinesAndLineFiveIsEmptiedFirst) {
  templates.showHelp("setvar");
  EXPECT_EQ(controls.helpLines[3], "or setvar(myvar = myvar+1)");
  EXPECT_EQ(controls.helpLines[4], "*=multiply /=divide");
  templates.showHelp("click");
  EXPECT_EQ(controls.helpLines[0], "The Click command will cause");
  EXPECT_EQ(controls.helpLines[3], "");
  EXPECT_EQ(controls.helpLines[4], "");
  templates.showHelp("getdatabase");
  EXPECT_EQ(controls.helpLines[0], "getdatabase will create a ");
  templates.showHelp("nonsense");
  for (const std::string& line : controls.helpLines) EXPECT_EQ(line, "");
}

TEST(HelpTextsTest, ReferenceTextsHaveTheirExactShape) {
  const std::string commands = sendkeyCommandsText();
  EXPECT_EQ(commands.rfind("Sendky Commands\n\n{VKEY X} \tSends the VKEY of value X.\n", 0), 0u);
  EXPECT_NE(
      commands.find("\n{BEEP X Y} \tBeeps with a frequency of X and a duration of Y milliseconds. \n\n"),
      std::string::npos);
  EXPECT_NE(commands.find("\nALT \t%\n\nUse ~ to send"), std::string::npos);
  EXPECT_EQ(commands.substr(commands.size() - 3), "o\n\n");

  const std::string table = sendkeyTableText();
  EXPECT_EQ(table.rfind("Sendkey Table\n\nBACKSPACE \t{BACKSPACE}, {BS}, or {BKSP}\nBREAK \t{BREAK}\n", 0),
            0u);
  EXPECT_NE(table.find("\nF16 \t{F16}\nKeypad add \t{ADD}\n"), std::string::npos);
  EXPECT_NE(table.find("\nKeypad divide \t{DIVIDE}\n\n+ \t{PLUS}\n"), std::string::npos);
  const std::string last = "\nWINKEY \t{WIN} equivalent to {LWIN}";
  EXPECT_EQ(table.substr(table.size() - last.size()), last);
  EXPECT_NE(aboutText().find("Macrovane"), std::string::npos);
}

}  // namespace
}  // namespace mv
