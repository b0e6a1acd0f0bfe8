// The capture prompt, Insert-key capture into steps, and the window lister.
#include "commands/capture_assistant.h"

#include "support/core_fixture.h"

namespace mv {
namespace {

class CaptureAssistantTest : public testing::CoreFixture {
 protected:
  explicit CaptureAssistantTest(int screenWidth = 1024, int screenHeight = 768)
      : CoreFixture(commandTable(), screenWidth, screenHeight) {}
  CaptureAssistant capture{state, controls, desktop};

  // Selects the line as the user does, then points and presses Insert.
  void selectByUser(std::vector<std::string> lines, int index) {
    setScript(std::move(lines), index);
    editor.stepSelected();
  }
  void insertAt(int x, int y) {
    desktop.setCursorPos(x, y);
    capture.captureOnInsert();
  }
};

TEST_F(CaptureAssistantTest, PromptFollowsTheArmedCapture) {
  desktop.setCursorPos(512, 384);
  capture.prompt();
  EXPECT_EQ(controls.statusText, "|") << "nothing armed: nothing shown";
  state.capture.mouse_seek = true;
  capture.prompt();
  EXPECT_EQ(controls.statusText, "Press insert to capture mouse position 512 384");
  state.capture.waitpixels = 2;
  capture.prompt();
  EXPECT_EQ(controls.statusText, "Press insert to capture top left of square 512 384");
  EXPECT_FALSE(state.capture.mouse_seek);
  state.capture.waitpixels = 1;
  capture.prompt();
  EXPECT_EQ(controls.statusText, "Press insert to capture bottem right of square 512 384");

  controls.statusText = "Recording - Press Pause/Break to Stop Recording";
  state.recording.recording = true;
  capture.prompt();
  EXPECT_EQ(controls.statusText, "Recording - Press Pause/Break to Stop Recording")
      << "recording shows it is on";
}

TEST_F(CaptureAssistantTest, PointCapturesRewriteTheStepOnEveryPress) {
  selectByUser({":start", "click(1)", "waitpixel(1)", ":end"}, 1);
  insertAt(100, 200);
  EXPECT_EQ(script()[1], "click({DELAY=50}{MOUSE 100 200}{LEFTMOUSEDOWN}{LEFTMOUSEUP})");
  insertAt(7, 8);
  EXPECT_EQ(script()[1], "click({DELAY=50}{MOUSE 7 8}{LEFTMOUSEDOWN}{LEFTMOUSEUP})");

  desktop.setPixel(30, 40, makeRgb(1, 22, 255));
  selectByUser(script(), 2);
  insertAt(30, 40);
  EXPECT_EQ(script()[2], "waitpixel(30,40c1,22,255)");
}

TEST_F(CaptureAssistantTest, SquareTakesTwoCornersAndListsItsPixels) {
  desktop.setPixel(10, 10, makeRgb(1, 2, 3));
  desktop.setPixel(11, 10, makeRgb(4, 5, 6));
  selectByUser({":start", "waitpixels(0,0,0,0c0,0,0)", "lockon(x,1)", ":end"}, 1);
  insertAt(10, 10);
  EXPECT_EQ(script()[1], "waitpixels(10,10,0,0c0,0,0)");
  EXPECT_EQ(state.capture.waitpixels, 1);
  insertAt(12, 11);
  EXPECT_EQ(script()[1], "waitpixels(10,10,12,11c1,2,3,4,5,6,)");
  EXPECT_EQ(state.capture.waitpixels, 2);

  // A lockon step armed by its template takes the same square behind "x,0,".
  controls.script.selected = 2;
  state.capture.waitpixels = 2;
  insertAt(10, 10);
  insertAt(11, 11);
  EXPECT_EQ(script()[2], "lockon(x,0,10,10,11,11c1,2,3,)");
}

TEST_F(CaptureAssistantTest, BadSquaresAreRefusedInOrderAndStartAgain) {
  struct Case {
    int x, y;
    std::string error;
  };
  const Case cases[] = {
      {111, 50, "Error the box cannot be wider than 100 pixels "},
      {60, 151, "Error the box cannot be taller than 100 pixels "},
      {9, 60, "Error the bottem right corner must be further right than the top left corner"},
      {20, 50, "Error the bottem right corner must be further down than the top left corner"},
  };
  for (const Case& c : cases) {
    selectByUser({":start", "waitpixels(1)", ":end"}, 1);
    insertAt(10, 50);
    controls.boxes.clear();
    insertAt(c.x, c.y);
    EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error: " + c.error + "waitpixels(10,50,0,0c0,0,0)"});
    EXPECT_EQ(script()[1], "waitpixels(10,50,0,0c0,0,0)");
    EXPECT_EQ(state.capture.waitpixels, 2);
  }
  selectByUser({":start", "waitpixels(1)", ":end"}, 1);
  insertAt(0, 0);
  insertAt(100, 100);
  EXPECT_EQ(script()[1].rfind("waitpixels(0,0,100,100c", 0), 0u) << "exactly 100 is accepted";
}

TEST_F(CaptureAssistantTest, NothingHappensWhenDisarmedUnselectedOrOfAnotherKind) {
  setScript({":start", "click(1)", "sendkeys(a)", ":end"}, 1);
  insertAt(5, 5);
  EXPECT_EQ(script()[1], "click(1)") << "not armed";
  state.capture.mouse_seek = true;
  controls.script.selected = 2;
  insertAt(5, 5);
  controls.script.selected = -1;
  insertAt(5, 5);
  EXPECT_EQ(script(), (std::vector<std::string>{":start", "click(1)", "sendkeys(a)", ":end"}));
}

TEST_F(CaptureAssistantTest, WindowListerAppendsEveryTitleEachTime) {
  desktop.addWindow("Terminal", "XTerm");
  desktop.addWindow("", "Untitled");
  setScript({":start", "sendkeys(x)", ":end"}, 1);
  capture.listWindows();
  EXPECT_EQ(controls.editor, "Terminal\n\n");
  EXPECT_EQ(script()[1], "sendkeys(Terminal)");
  capture.listWindows();
  EXPECT_EQ(controls.editor, "Terminal\n\nTerminal\n\n");
}

// On a screen of 80 x 60 the pointer stops at the last column and row, so a
// square never reaches past what the screen returned.
class SmallScreenCaptureTest : public CaptureAssistantTest {
 protected:
  SmallScreenCaptureTest() : CaptureAssistantTest(80, 60) {
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) desktop.setPixel(x, y, makeRgb(x, y, 7));
  }
};

TEST_F(SmallScreenCaptureTest, ASquareStopsAtTheScreenEdge) {
  selectByUser({":start", "lockon(x,1)", ":end"}, 1);
  state.capture.waitpixels = 2;
  insertAt(76, 57);
  insertAt(500, 400);
  std::string pixels;
  for (int y = 57; y < 59; ++y)
    for (int x = 76; x < 79; ++x) pixels += std::to_string(x) + "," + std::to_string(y) + ",7,";
  EXPECT_EQ(script()[1], "lockon(x,0,76,57,79,59c" + pixels + ")");

  insertAt(79, 59);
  controls.boxes.clear();
  insertAt(500, 400);
  EXPECT_EQ(controls.boxes,
            std::vector<std::string>{"Error: Error the bottem right corner must be further right "
                                     "than the top left corner" +
                                     script()[1]});
}

}  // namespace
}  // namespace mv
