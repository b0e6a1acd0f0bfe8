// waitpixel, waitpixels and lockon on the simulated screen.
#include <string>

#include "support/core_fixture.h"

namespace mv {
namespace {

constexpr COLORREF kRed = makeRgb(255, 0, 0);

class PixelCommandsTest : public testing::CoreFixture {
 protected:
  void run(std::vector<std::string> lines) {
    setScript(std::move(lines));
    interpreter.run();
  }
  // A picture of w x h distinct colours with its top left at (x, y).
  void paintPicture(int x, int y, int w, int h) {
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) desktop.setPixel(x + c, y + r, makeRgb(10 + c, 20 + r, 99));
  }
  // The box text of that picture as the capture writes it.
  static std::string pictureText(int x, int y, int w, int h) {
    std::string t = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + w) + "," +
                    std::to_string(y + h) + "c";
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) t += std::to_string(10 + c) + "," + std::to_string(20 + r) + ",99,";
    return t;
  }
};

TEST_F(PixelCommandsTest, WaitpixelWaitsShowingTheScreenColourUntilItMatches) {
  run({":start", "var(a=1)", "var(b=2)", "waitpixel(100,200c255,0,0)", ":end"});
  controls.fastPlayChecked = false;
  interpreter.tick();
  interpreter.tick();
  for (int timer = 0; timer < 3; ++timer) {
    interpreter.tick();
    EXPECT_EQ(controls.statusText, "Running Step:3 Waiting (0,0,0)timer:" + std::to_string(timer));
    EXPECT_EQ(selection(), 3);
  }
  desktop.setPixel(100, 200, kRed);
  interpreter.tick();
  EXPECT_EQ(selection(), 4);
  EXPECT_EQ(state.run.waitcounter, 0);
}

TEST_F(PixelCommandsTest, WaitpixelAddsTheLockOnOffsetAndTakesTheTemplateForm) {
  run({":start", "waitpixel(100,200c255,0,0)", ":end"});
  state.lockOn.lockx = 5;
  state.lockOn.locky = -3;
  desktop.setPixel(105, 197, kRed);
  interpreter.tick();
  EXPECT_EQ(selection(), 2);
  run({":start", "waitpixel(0,0,c0,0,0)", ":end"});
  interpreter.tick();
  EXPECT_EQ(selection(), 2) << "the template's comma before c reads the same";
}

TEST_F(PixelCommandsTest, WaitpixelsComparesTheBoxRowByRow) {
  // A 3 x 2 box: columns 10-12 of rows 10-11.
  paintPicture(10, 10, 3, 2);
  run({":start", "waitpixels(" + pictureText(10, 10, 3, 2) + ")", "waitpixels(0,0,0,0c0,0,0)", ":end"});
  controls.fastPlayChecked = false;
  interpreter.tick();
  EXPECT_EQ(selection(), 2);
  interpreter.tick();
  EXPECT_EQ(selection(), 3) << "an empty box matches at once";

  desktop.setPixel(12, 11, kRed);  // the last pixel of the box
  run({":start", "waitpixels(" + pictureText(10, 10, 3, 2) + ")", ":end"});
  interpreter.tick();
  interpreter.tick();
  EXPECT_EQ(controls.statusText, "Running Step:1 Waiting pixels timer:1");
  EXPECT_EQ(selection(), 1);
  EXPECT_EQ(desktop.getPixelCalls(), 0) << "boxes are read by snapshot";
}

TEST_F(PixelCommandsTest, WaitpixelsKeepsTheBoxAndOffsetOfItsFirstTick) {
  paintPicture(15, 12, 2, 2);
  run({":start", "waitpixels(" + pictureText(10, 10, 2, 2) + ")", ":end"});
  state.lockOn.lockx = 5;
  state.lockOn.locky = 2;
  interpreter.tick();
  EXPECT_EQ(selection(), 2);
}

TEST_F(PixelCommandsTest, LockonFindsAMovedPictureAndStoresTheOffset) {
  paintPicture(237, 88, 4, 3);
  run({":start", "var(pos)", "lockon(pos,0," + pictureText(200, 100, 4, 3) + ")", ":end"});
  interpreter.tick();
  EXPECT_EQ(state.lockOn.lockx, 37);
  EXPECT_EQ(state.lockOn.locky, -12);
  EXPECT_EQ(controls.lockOnLabel, "Lock on 37,-12");
  EXPECT_EQ(controls.variables.items[1], "pos=37,-12");
  EXPECT_EQ(selection(), 3);
  EXPECT_EQ(desktop.snapshotCalls(), 1);

  run({":start", "var(pos=12,-7)", "lockon(pos,1)", ":end"});
  interpreter.tick();
  EXPECT_EQ(controls.lockOnLabel, "Lock on 12,-7");
  EXPECT_EQ(state.lockOn.locky, -7);
}

TEST_F(PixelCommandsTest, LockonInPlaceSetsZeroAndNamesMayHoldTheLetterC) {
  paintPicture(50, 60, 2, 2);
  run({":start", "var(cc)", "lockon(cc,0," + pictureText(50, 60, 2, 2) + ")", ":end"});
  state.lockOn.lockx = 9;
  interpreter.tick();
  EXPECT_EQ(controls.lockOnLabel, "Lock on 0,0");
  EXPECT_EQ(controls.variables.items[1], "cc=0,0");
}

TEST_F(PixelCommandsTest, LockonSearchOrder) {
  struct Case {
    std::vector<std::pair<int, int>> copies;  // where the picture is
    int capturedX, capturedY;
    bool found;
    int dx, dy;
  };
  const Case cases[] = {
      {{{300, 304}, {300, 296}}, 300, 300, true, 0, 4},  // +4 before -4
      {{{305, 300}, {295, 301}}, 300, 300, true, 5, 0},  // every dx of dy 0 first
      {{{0, 300}}, 10, 300, true, -10, 0},               // captured at x 10: sought from column 0
      {{{149, 300}}, 400, 300, false, 0, 0},             // captured at x 400: from column 150
      {{{150, 300}}, 400, 300, true, -250, 0},
      {{{300, 0}}, 300, 10, false, 0, 0},  // never with its top at row 0 or above
      {{{300, 1}}, 300, 10, true, 0, -9},
      {{{549, 300}}, 300, 300, true, 249, 0},
      {{{300, 550}}, 300, 300, true, 0, 250},
      {{{550, 300}}, 300, 300, false, 0, 0},
  };
  for (const Case& c : cases) {
    desktop.fill(0);
    for (auto [x, y] : c.copies) paintPicture(x, y, 3, 3);
    controls.boxes.clear();
    state.lockOn.lockx = 1;
    state.lockOn.locky = 1;
    run({":start", "var(p)", "lockon(p,0," + pictureText(c.capturedX, c.capturedY, 3, 3) + ")", ":end"});
    state.lockOn.lockx = 1;
    state.lockOn.locky = 1;
    interpreter.tick();
    if (c.found) {
      EXPECT_EQ(state.lockOn.lockx, c.dx) << c.capturedX << "," << c.capturedY;
      EXPECT_EQ(state.lockOn.locky, c.dy) << c.capturedX << "," << c.capturedY;
      EXPECT_TRUE(controls.boxes.empty());
    } else {
      EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error: Could not locate lock on picture "});
      EXPECT_EQ(controls.statusText, "Stoped at Step:2");
      EXPECT_EQ(selection(), 2) << "Run from repeats the search";
      EXPECT_EQ(state.lockOn.lockx, 1) << "the offset is kept";
      EXPECT_EQ(state.lockOn.bbwidth, 0);
    }
  }
}

TEST_F(PixelCommandsTest, LockonErrorsAndOtherModes) {
  run({":start", "lockon(x,1)", ":end"});
  interpreter.tick();
  EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error: x,1 is not a valid variable name"});
  EXPECT_EQ(controls.statusText, "Stoped - error x,1 is not a valid variable");
  EXPECT_EQ(selection(), 2) << "the step completes after the stop";

  controls.boxes.clear();
  paintPicture(20, 20, 2, 2);
  run({":start", "lockon(nope,0," + pictureText(20, 20, 2, 2) + ")", "lockon(a,7)", ":end"});
  interpreter.tick();
  EXPECT_EQ(controls.boxes.size(), 1u);
  EXPECT_EQ(controls.statusText,
            "Stoped - error nope,0," + pictureText(20, 20, 2, 2) + " is not a valid variable");
  EXPECT_EQ(selection(), 2);
  interpreter.runFrom();
  interpreter.tick();
  interpreter.tick();
  EXPECT_EQ(controls.statusText, "Finished") << "another mode does nothing";
}

TEST_F(PixelCommandsTest, BoxesTheStepCannotHoldStopTheRunNamingTheStep) {
  struct Case {
    std::string line;
    std::string box;
  };
  const Case cases[] = {
      {"waitpixels(0,0,101,5c1,2,3)",
       "Error: waitpixels(0,0,101,5c1,2,3) has a box larger than 100 x 100 pixels"},
      {"waitpixels(0,0,2,1c1,2,3)",
       "Error: waitpixels(0,0,2,1c1,2,3) has fewer colour values than its box needs"},
      {"lockon(p,0,0,0,1,200c)", "Error: lockon(p,0,0,0,1,200c) has a box larger than 100 x 100 pixels"},
      {"waitpixels(5,5,9,9)", "Error: waitpixels(5,5,9,9) has fewer colour values than its box needs"},
  };
  for (const Case& c : cases) {
    controls.boxes.clear();
    run({":start", c.line, ":end"});
    interpreter.tick();
    EXPECT_EQ(controls.boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(controls.statusText, "Stoped at Step:1");
    EXPECT_EQ(selection(), 1);
    EXPECT_FALSE(state.run.running);
  }
}

// Coordinates at the ends of the int range, with and without a lock-on
// offset: nothing overflows (the sanitizer build checks), nothing is read
// outside what the screen returned, and each step ends as its rules say.
TEST_F(PixelCommandsTest, NumbersAtTheirLimitsNeverOverflow) {
  struct Case {
    std::vector<std::string> steps;
    std::string lockOn;  // a stored offset, restored by lockon mode 1 first
    bool stillRunning;   // a wait that cannot match goes on waiting
    std::string box;     // the error box, if any
  };
  const std::string big = "2147483647", small = "-2147483648";
  const Case cases[] = {
      {{"waitpixel(" + big + "," + big + "c0,0,0)"}, "2147483647,2147483647", true, ""},
      {{"waitpixel(" + small + "," + small + "c0,0,0)"}, "-2147483648,-2147483648", true, ""},
      {{"waitpixels(" + big + "," + big + "," + big + "," + big + "c)"}, "250,250", false, ""},
      // Corners the wrong way round: a box of no pixels, which matches at once.
      {{"waitpixels(" + big + ",0," + small + ",5c)"}, "", false, ""},
      {{"waitpixels(" + small + "," + small + ",-2147483647,-2147483647c0,0,0)"}, "-5,-5", true, ""},
      {{"lockon(v,0," + small + "," + small + ",-2147483647,-2147483647c1,2,3)"},
       "",
       false,
       "Error: Could not locate lock on picture "},
      {{"lockon(v,0,2147483640,2147483640," + big + "," + big + "c" +
        [] {
          std::string colours;
          for (int i = 0; i < 49; ++i) colours += "1,2,3,";
          return colours;
        }() +
        ")"},
       "",
       false,
       "Error: Could not locate lock on picture "},
      {{"click({MOUSE " + big + " " + small + "}{LEFTMOUSEDOWN}{LEFTMOUSEUP})"},
       "2147483647,-2147483648",
       false,
       ""},
      {{"delay(" + small + ")"}, "", false, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {":start", "var(v=" + c.lockOn + ")"};
    if (!c.lockOn.empty()) lines.push_back("lockon(v,1)");
    lines.insert(lines.end(), c.steps.begin(), c.steps.end());
    lines.push_back(":end");
    controls.boxes.clear();
    run(lines);
    for (int tick = 0; tick < 5; ++tick) interpreter.tick();
    EXPECT_EQ(state.run.running, c.stillRunning) << lines[lines.size() - 2];
    EXPECT_EQ(controls.boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box})
        << lines[lines.size() - 2];
    interpreter.stop();
  }
}

// A screen of 80 x 60, smaller than the boxes the steps store. Every pixel
// differs; off the screen a point reads as the invalid colour, which the
// capture writes as 255,255,255. The sanitizer build checks that nothing is
// read outside what the screen returned.
class SmallScreenPixelCommandsTest : public testing::CoreFixture {
 protected:
  static constexpr int kWidth = 80, kHeight = 60;
  SmallScreenPixelCommandsTest() : CoreFixture(commandTable(), kWidth, kHeight) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) desktop.setPixel(x, y, makeRgb(x, y, 7));
  }
  // The box text of the screen between two corners as it reads at (x, y),
  // with `offScreen` for points that lie off the screen.
  static std::string boxText(int x1, int y1, int x2, int y2, int atX, int atY, const std::string& offScreen) {
    std::string t = std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
                    std::to_string(y2) + "c";
    for (int y = atY; y < atY + (y2 - y1); ++y)
      for (int x = atX; x < atX + (x2 - x1); ++x)
        t += x < kWidth && y < kHeight ? std::to_string(x) + "," + std::to_string(y) + ",7," : offScreen;
    return t;
  }
};

TEST_F(SmallScreenPixelCommandsTest, BoxesReachingOffTheScreenMatchOrFailAsSpecified) {
  const std::string white = "255,255,255,", other = "1,2,3,";
  struct Case {
    std::string step;
    bool stillRunning;
    std::string status;  // after the fifth tick
    std::string box;     // the error box, if any
    std::string lockOn;  // the label and the variable's value
  };
  const Case cases[] = {
      // The whole box as the screen reads it, off-screen part and all.
      {"waitpixels(" + boxText(0, 0, 100, 100, 0, 0, white) + ")", false, "Finished", "", "0,0"},
      {"waitpixels(" + boxText(0, 0, 100, 100, 0, 0, other) + ")", true,
       "Running Step:2 Waiting pixels timer:3", "", "0,0"},
      {"waitpixel(200,200c255,255,255)", false, "Finished", "", "0,0"},
      {"waitpixel(80,59c79,59,7)", true, "Running Step:2 Waiting (255,255,255)timer:3", "", "0,0"},
      {"lockon(p,0," + boxText(0, 0, 100, 100, 0, 0, white) + ")", false, "Finished", "", "0,0"},
      // Stored wholly off the screen, found on it.
      {"lockon(p,0," + boxText(100, 100, 120, 120, 10, 10, white) + ")", false, "Finished", "", "-90,-90"},
      {"lockon(p,0," + boxText(300, 300, 350, 350, 300, 300, other) + ")", false, "Stoped at Step:2",
       "Error: Could not locate lock on picture ", "0,0"},
      {"lockon(p,0," + boxText(0, 0, 100, 100, 0, 0, other) + ")", false, "Stoped at Step:2",
       "Error: Could not locate lock on picture ", "0,0"},
      {"lockon(p,0,0,0,300,300c)", false, "Stoped at Step:2",
       "Error: lockon(p,0,0,0,300,300c) has a box larger than 100 x 100 pixels", "0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step.substr(0, 40));
    controls.boxes.clear();
    setScript({":start", "var(p)", c.step, ":end"});
    interpreter.run();
    controls.fastPlayChecked = false;
    for (int tick = 0; tick < 5; ++tick) interpreter.tick();
    EXPECT_EQ(state.run.running, c.stillRunning);
    EXPECT_EQ(controls.statusText, c.status);
    EXPECT_EQ(controls.boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    EXPECT_EQ(controls.lockOnLabel, "Lock on " + c.lockOn);
    if (c.step.starts_with("lockon") && c.box.empty()) {
      EXPECT_EQ(controls.variables.items[1], "p=" + c.lockOn);
    }
    interpreter.stop();
  }
}

}  // namespace
}  // namespace mv
