// The virtual pointer reaching a client surface at the right place, and
// screencopy reading the colours client windows paint.
#include <linux/input-event-codes.h>

#include "support/input_events.h"
#include "wlroots_fixture.h"

namespace mv::testing {
namespace {

using WlrootsMouseScreenTest = WlrootsFixture;

// The output is 1024x768 and a lone window fills it (no borders).
TEST_F(WlrootsMouseScreenTest, PointerMovesAndClicksWhereAsked) {
  openDesktop();
  auto client = focusedClient();
  ASSERT_TRUE(client->waitFor([](const ClientState& s) { return s.width == 1024; }));
  struct Case {
    Point asked, reached;
  };
  const Case moves[] = {{{10, 10}, {10, 10}},
                        {{511, 384}, {511, 384}},
                        {{1023, 767}, {1023, 767}},
                        {{-50, 2000}, {0, 767}},
                        {{5000, -3}, {1023, 0}}};
  for (const Case& c : moves) {
    desktop_->setCursorPos(c.asked.x, c.asked.y);
    EXPECT_EQ(desktop_->cursorPos(), c.reached);
    EXPECT_TRUE(client->waitFor([&](const ClientState& s) {
      return s.pointerX == c.reached.x && s.pointerY == c.reached.y;
    })) << c.asked.x
        << "," << c.asked.y;
  }

  desktop_->setCursorPos(200, 100);
  for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
    desktop_->mouseButton(button, true);
    desktop_->mouseButton(button, false);
  }
  // Playback moves to the recorded point with each button.
  desktop_->injectEvent(testing::buttonInput(InputKind::ButtonDown, MouseButton::Left, 400, 50));
  desktop_->injectEvent(testing::buttonInput(InputKind::ButtonUp, MouseButton::Left, 401, 52));
  ASSERT_TRUE(client->waitFor([](const ClientState& s) { return s.buttons.size() == 8; }));
  const std::vector<std::tuple<std::uint32_t, bool, int, int>> expected = {
      {BTN_LEFT, true, 200, 100},   {BTN_LEFT, false, 200, 100},  {BTN_RIGHT, true, 200, 100},
      {BTN_RIGHT, false, 200, 100}, {BTN_MIDDLE, true, 200, 100}, {BTN_MIDDLE, false, 200, 100},
      {BTN_LEFT, true, 400, 50},    {BTN_LEFT, false, 401, 52}};
  const auto seen = client->state().buttons;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto [button, press, x, y] = expected[i];
    EXPECT_EQ(seen[i].button, button) << i;
    EXPECT_EQ(seen[i].press, press) << i;
    EXPECT_EQ(seen[i].x, x) << i;
    EXPECT_EQ(seen[i].y, y) << i;
  }
  EXPECT_EQ(desktop_->cursorPos(), (Point{401, 52}));
}

// Another program moves the pointer: the position is read, not remembered.
TEST_F(WlrootsMouseScreenTest, CursorPositionIsReadFromTheCompositor) {
  openDesktop();
  auto client = focusedClient();
  std::string whyNot;
  auto other = openWlrootsDesktop(sway_->socket().c_str(), whyNot);
  ASSERT_TRUE(other) << whyNot;
  for (Point p : {Point{333, 222}, Point{0, 0}, Point{1023, 767}}) {
    other->setCursorPos(p.x, p.y);
    EXPECT_EQ(desktop_->cursorPos(), p);
  }
  // The window under the pointer has it back afterwards.
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.pointerX == 1023 && s.pointerY == 767; }));
}

TEST_F(WlrootsMouseScreenTest, WheelScrollsByItsSteps) {
  openDesktop();
  auto client = focusedClient();
  // Sway gives a new window the pointer once its frame is shown.
  desktop_->setCursorPos(300, 300);
  ASSERT_TRUE(client->waitFor([](const ClientState& s) { return s.pointerX == 300 && s.pointerY == 300; }));
  // One step down, then two up: up is negative on Wayland, 15 a step.
  desktop_->injectEvent(testing::wheelInput(-1, 300, 300));
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.wheelSteps == 1 && s.wheel == 15; }))
      << client->state().wheelSteps << " " << client->state().wheel;
  desktop_->injectEvent(testing::wheelInput(2, 300, 300));
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.wheelSteps == -1 && s.wheel == -15; }))
      << client->state().wheelSteps << " " << client->state().wheel;
}

TEST_F(WlrootsMouseScreenTest, PixelsAndSnapshotsReadWhatWindowsPaint) {
  openDesktop();
  // Two windows tile the output side by side, 512 pixels each.
  auto left = focusedClient("left", "mv.left", 0x123456);
  auto right = focusedClient("right", "mv.right", 0xC0FFEE);
  ASSERT_TRUE(left->waitFor([](const ClientState& s) { return s.mapped && s.width == 512; }));
  ASSERT_TRUE(right->waitFor([](const ClientState& s) { return s.mapped && s.width == 512; }));
  const COLORREF leftColour = makeRgb(0x12, 0x34, 0x56), rightColour = makeRgb(0xC0, 0xFF, 0xEE);
  EXPECT_EQ(desktop_->screenWidth(), 1024);
  EXPECT_EQ(desktop_->screenHeight(), 768);

  // The headless output draws the cursor in software, into what
  // screencopy reads whatever we ask; it stays away from the points read.
  desktop_->setCursorPos(800, 300);
  struct Case {
    Point at;
    COLORREF colour;
  };
  const Case pixels[] = {{{0, 0}, leftColour},     {{100, 100}, leftColour},   {{101, 102}, leftColour},
                         {{511, 767}, leftColour}, {{512, 0}, rightColour},    {{1023, 767}, rightColour},
                         {{-1, 0}, kInvalidColor}, {{1024, 5}, kInvalidColor}, {{5, 768}, kInvalidColor}};
  for (const Case& c : pixels)
    EXPECT_EQ(desktop_->getPixel(c.at.x, c.at.y), c.colour) << c.at.x << "," << c.at.y;

  const ScreenSnapshot across = desktop_->snapshot(500, 700, 24, 10);
  for (int y = 700; y < 710; ++y)
    for (int x = 500; x < 524; ++x)
      ASSERT_EQ(across.at(x, y), x < 512 ? leftColour : rightColour) << x << "," << y;
  const ScreenSnapshot corner = desktop_->snapshot(1014, 758, 20, 20);
  EXPECT_EQ(corner.at(1023, 767), rightColour);
  EXPECT_EQ(corner.at(1024, 767), kInvalidColor);
  EXPECT_EQ(corner.at(1023, 768), kInvalidColor);

  // Reads from another thread while this one types: the connection is shared.
  std::thread reader([&] {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(desktop_->getPixel(600, 10), rightColour);
  });
  for (int i = 0; i < 20; ++i) desktop_->typeCharacter(U'x');
  reader.join();
  EXPECT_TRUE(right->waitFor([](const ClientState& s) { return s.text == std::string(20, 'x'); }));
}

}  // namespace
}  // namespace mv::testing

namespace mv::testing {
namespace {

// A second output, 640x480, to the right of the first: the layout's
// bounding box is 1664x768, with a hole under the second output.
class WlrootsTwoOutputsTest : public WlrootsFixture {
 protected:
  void SetUp() override {
    WlrootsFixture::SetUp();
    ASSERT_EQ(sway_->command("create_output"), 0);
    ASSERT_EQ(sway_->command("output HEADLESS-2 resolution 640x480 position 1024 0"), 0);
  }
};

TEST_F(WlrootsTwoOutputsTest, PointerAndPixelsSpanTheLayout) {
  openDesktop();
  ASSERT_EQ(sway_->command("focus output HEADLESS-2"), 0);
  auto right = focusedClient("right", "mv.right", 0x00FF00);
  ASSERT_EQ(sway_->command("focus output HEADLESS-1"), 0);
  auto left = focusedClient("left", "mv.left", 0x0000FF);
  ASSERT_EQ(right->state().width, 640);
  EXPECT_EQ(desktop_->screenWidth(), 1664);
  EXPECT_EQ(desktop_->screenHeight(), 768);

  desktop_->setCursorPos(1024 + 100, 50);
  EXPECT_TRUE(right->waitFor([](const ClientState& s) { return s.pointerX == 100 && s.pointerY == 50; }));
  EXPECT_EQ(desktop_->cursorPos(), (Point{1124, 50}));  // read on the second output
  desktop_->setCursorPos(1023, 700);
  EXPECT_TRUE(left->waitFor([](const ClientState& s) { return s.pointerX == 1023 && s.pointerY == 700; }));

  desktop_->setCursorPos(300, 700);  // away from the points read
  EXPECT_EQ(desktop_->getPixel(1023, 10), makeRgb(0, 0, 0xFF));
  EXPECT_EQ(desktop_->getPixel(1024, 10), makeRgb(0, 0xFF, 0));
  EXPECT_EQ(desktop_->getPixel(1663, 479), makeRgb(0, 0xFF, 0));
  EXPECT_EQ(desktop_->getPixel(1100, 500), kInvalidColor);  // under the second output: no screen
  const ScreenSnapshot seam = desktop_->snapshot(1020, 470, 8, 20);
  EXPECT_EQ(seam.at(1023, 489), makeRgb(0, 0, 0xFF));
  EXPECT_EQ(seam.at(1024, 479), makeRgb(0, 0xFF, 0));
  EXPECT_EQ(seam.at(1024, 480), kInvalidColor);
}

}  // namespace
}  // namespace mv::testing
