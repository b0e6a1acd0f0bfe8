// The mouse through the remote-desktop session and the screen through the
// screen-cast stream, against a client window of a known colour: pixels,
// snapshots, clicks where the cursor is, the wheel, changes seen; and what
// GNOME does not offer, refused plainly.
#include <linux/input-event-codes.h>

#include <chrono>
#include <thread>

#include "gnome_fixture.h"

namespace mv::testing {
namespace {

using GnomeMouseScreenTest = GnomeFixture<kUs>;

constexpr std::uint32_t kClientColour = 0x3366CC;  // 0xRRGGBB
constexpr COLORREF kClientColourRef = makeRgb(0x33, 0x66, 0xCC);

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

// Where the screen shows `colour`, once three pictures in a row agree: mutter
// may move a new window once after placing it, later on a busy machine.
Box findColour(Desktop& d, COLORREF colour) {
  Box last;
  int same = 0;
  for (int attempt = 0; attempt < 400; ++attempt) {
    const ScreenSnapshot shot = d.snapshot(0, 0, d.screenWidth(), d.screenHeight());
    Box box{shot.width(), shot.height(), -1, -1};
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (shot.at(x, y) == colour)
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                 std::max(box.bottom, y)};
    const bool found = box.right >= 0;
    same = found && box.left == last.left && box.top == last.top && box.right == last.right &&
                   box.bottom == last.bottom
               ? same + 1
               : 0;
    last = box;
    if (found && same >= 2) return box;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return last.right >= 0 ? last : Box{};
}

TEST_F(GnomeMouseScreenTest, PixelsAndSnapshotsShowTheScreen) {
  openDesktop();
  EXPECT_EQ(desktop_->screenWidth(), 1280);
  EXPECT_EQ(desktop_->screenHeight(), 720);
  auto client = focusedClient(kClientColour);
  const Box box = findColour(*desktop_, kClientColourRef);
  ASSERT_GE(box.width(), 100);
  ASSERT_GE(box.height(), 100);
  const Point c = box.centre();
  EXPECT_EQ(desktop_->getPixel(c.x, c.y), kClientColourRef);
  EXPECT_NE(desktop_->getPixel(box.left - 1, c.y), kClientColourRef);
  // The cursor over the window is metadata, not drawn into the picture.
  desktop_->setCursorPos(c.x, c.y);
  EXPECT_EQ(desktop_->getPixel(c.x, c.y), kClientColourRef);
  for (Point off : {Point{-1, 0}, Point{0, -1}, Point{1280, 0}, Point{0, 720}})
    EXPECT_EQ(desktop_->getPixel(off.x, off.y), kInvalidColor) << off.x << "," << off.y;
  const ScreenSnapshot shot = desktop_->snapshot(1270, c.y, 20, 2);
  EXPECT_NE(shot.at(1279, c.y), kInvalidColor);
  EXPECT_EQ(shot.at(1280, c.y), kInvalidColor);
  const ScreenSnapshot inside = desktop_->snapshot(c.x - 2, c.y - 2, 4, 4);
  EXPECT_EQ(inside.at(c.x + 1, c.y + 1), kClientColourRef);
}

TEST_F(GnomeMouseScreenTest, APixelChangeIsSeen) {
  openDesktop();
  auto client = focusedClient(kClientColour);
  const Point c = findColour(*desktop_, kClientColourRef).centre();
  ASSERT_EQ(desktop_->getPixel(c.x, c.y), kClientColourRef);
  client->closeWindow();
  const std::uint32_t start = desktop_->tickCount();
  while (desktop_->getPixel(c.x, c.y) == kClientColourRef && desktop_->tickCount() - start < 3000)
    desktop_->sleep(5);
  EXPECT_NE(desktop_->getPixel(c.x, c.y), kClientColourRef);
}

// Mutter records no two pictures within a frame period, and drops a change
// painted sooner after its last record: reads must still come to show it.
TEST_F(GnomeMouseScreenTest, AChangeRightAfterAnotherIsSeen) {
  openDesktop();
  auto client = focusedClient(kClientColour);
  const Point c = findColour(*desktop_, kClientColourRef).centre();
  ASSERT_EQ(desktop_->getPixel(c.x, c.y), kClientColourRef);
  auto eventually = [&](COLORREF want) {
    const std::uint32_t start = desktop_->tickCount();
    while (desktop_->getPixel(c.x, c.y) != want && desktop_->tickCount() - start < 1500) desktop_->sleep(20);
    return desktop_->getPixel(c.x, c.y) == want;
  };
  const COLORREF red = makeRgb(0xFF, 0, 0);
  for (int afterMs : {0, 2, 4, 6, 8, 10}) {
    client->repaint(0x0000FF);
    ASSERT_TRUE(eventually(makeRgb(0, 0, 0xFF)));
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    client->repaint(0xFF0000);
    EXPECT_TRUE(eventually(red)) << "red painted " << afterMs << " ms after blue was seen";
  }
}

TEST_F(GnomeMouseScreenTest, ButtonsAndTheWheelWhereTheCursorIs) {
  openDesktop();
  auto client = focusedClient(kClientColour);
  const Box box = findColour(*desktop_, kClientColourRef);
  const Point c = box.centre();
  desktop_->setCursorPos(c.x, c.y);
  EXPECT_EQ(desktop_->cursorPos(), c);
  const int sx = c.x - box.left, sy = c.y - box.top;
  ASSERT_TRUE(client->waitFor([&](const ClientState& s) { return s.pointerX == sx && s.pointerY == sy; }))
      << client->state().pointerX << "," << client->state().pointerY;
  desktop_->mouseButton(MouseButton::Left, true);
  desktop_->mouseButton(MouseButton::Left, false);
  desktop_->mouseButton(MouseButton::Right, true);
  desktop_->mouseButton(MouseButton::Right, false);
  desktop_->mouseButton(MouseButton::Middle, true);
  desktop_->mouseButton(MouseButton::Middle, false);
  ASSERT_TRUE(client->waitFor([](const ClientState& s) { return s.buttons.size() == 6; }));
  const std::uint32_t codes[] = {BTN_LEFT, BTN_LEFT, BTN_RIGHT, BTN_RIGHT, BTN_MIDDLE, BTN_MIDDLE};
  const ClientState seen = client->state();
  for (std::size_t i = 0; i < 6; ++i) {
    const ButtonSeen& b = seen.buttons[i];
    EXPECT_EQ(b.button, codes[i]);
    EXPECT_EQ(b.press, i % 2 == 0);
    EXPECT_EQ(b.x, sx);
    EXPECT_EQ(b.y, sy);
  }
  // Two steps up, then one down: Wayland counts up as negative.
  InputEvent wheel;
  wheel.kind = InputKind::Wheel, wheel.point = c, wheel.wheelSteps = 2;
  desktop_->injectEvent(wheel);
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.wheelSteps == -2; }))
      << client->state().wheelSteps;
  wheel.wheelSteps = -1;
  desktop_->injectEvent(wheel);
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.wheelSteps == -1; }))
      << client->state().wheelSteps;
}

TEST_F(GnomeMouseScreenTest, TheCursorEndsOnTheScreensEdgeAndHeldButtonsAreReleased) {
  openDesktop();
  desktop_->setCursorPos(-50, 5000);
  EXPECT_EQ(desktop_->cursorPos(), (Point{0, 719}));
  desktop_->setCursorPos(640, 360);
  EXPECT_EQ(desktop_->cursorPos(), (Point{640, 360}));
  auto client = focusedClient(kClientColour);
  const Point c = findColour(*desktop_, kClientColourRef).centre();
  desktop_->setCursorPos(c.x, c.y);
  desktop_->mouseButton(MouseButton::Left, true);
  EXPECT_TRUE(desktop_->injectedInput().claim(
      {InjectedKind::Button, static_cast<unsigned>(MouseButton::Left), true, c.x, c.y},
      desktop_->tickCount()));
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.buttonsDown.size() == 1; }));
  desktop_->releaseHeldInput();
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.buttonsDown.empty(); }));
}

// The capture wait reads the pointer again and again while the user moves
// it: each read shows where it is, and none puts it back where it was.
TEST_F(GnomeMouseScreenTest, APointerTheUserMovesIsReadWhereItIsAndNeverPutBack) {
  openDesktop();
  auto client = focusedClient(kClientColour);
  // A second session moves the pointer, as the user's mouse does.
  std::string whyNot, withoutWindows;
  std::unique_ptr<Desktop> user = openGnomeDesktop(nullptr, false, whyNot, withoutWindows);
  ASSERT_TRUE(user) << whyNot;
  desktop_->setCursorPos(100, 100);
  EXPECT_EQ(desktop_->cursorPos(), (Point{100, 100}));
  for (int step = 1; step <= 20; ++step) {
    user->setCursorPos(100 + step * 20, 100 + step * 10);
    desktop_->cursorPos();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const Point end{500, 300};
  Point seen;
  for (int waited = 0; waited < 3000 && seen != end; waited += 10) {
    seen = desktop_->cursorPos();
    if (seen != end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, end);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(desktop_->cursorPos(), end);
  EXPECT_EQ(user->cursorPos(), end);
}

TEST_F(GnomeMouseScreenTest, WhatGnomeDoesNotOfferIsRefused) {
  openDesktop();
  auto client = focusedClient();
  const Capabilities caps = desktop_->capabilities();
  EXPECT_FALSE(caps.record);
  EXPECT_FALSE(caps.stopKey);
  EXPECT_FALSE(caps.windows);
  // The tests' input device folder holds none.
  const Refusal record = desktop_->startRecordHook([](const InputEvent&) {});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->reason,
            "recording on Wayland reads the input devices, and no keyboard or mouse is among them");
  const Refusal stopKey = desktop_->watchStopKey([] {});
  ASSERT_TRUE(stopKey);
  EXPECT_EQ(stopKey->reason, record->reason);
  EXPECT_TRUE(desktop_->topLevelWindows().empty());
  EXPECT_EQ(desktop_->activeWindow(), 0u);
  EXPECT_FALSE(desktop_->activateWindow(1));
  EXPECT_EQ(findWindow(*desktop_, nullptr, "client"), 0u);
}

}  // namespace
}  // namespace mv::testing
