// The simulated desktop behaves as the real one does where tests rely on it.
#include "platform/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include "support/input_events.h"

namespace mv {
namespace {

TEST(SimDesktopTest, UsKeymap) {
  SimDesktop d;
  struct Case {
    unsigned char ch;
    std::uint16_t word;
  };
  const Case cases[] = {{'a', 0x41},   {'A', 0x141},   {'0', 0x30},   {'!', 0x131}, {'@', 0x132},
                        {'~', 0x1C0},  {'\\', 0xDC},   {' ', 0x20},   {'\r', 0x0D}, {'\n', 0x20D},
                        {0x01, 0x241}, {0xE9, kNoKey}, {0x80, kNoKey}};
  for (const Case& c : cases) EXPECT_EQ(d.vkKeyScan(c.ch), c.word) << int(c.ch);
}

// Scan codes are evdev codes, as X11 and Wayland keymaps give them: the
// extended keys have codes of their own, not the keypad's. AltGr is the US
// layout's level-3 key (its right Alt is Alt), and F13 has no key there.
TEST(SimDesktopTest, ScanCodesAreEvdevCodes) {
  SimDesktop d;
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {'A', 30},  {0x0D, 28},     {0x26, 103},  // KEY_UP, not KP_8's 72
      {0x68, 72}, {0x2E, 111},    {0x6E, 83},   // Delete beside keypad .
      {0x6F, 98}, {VK_RMENU, 84}, {VK_NUMLOCK, 69}, {0x7C, 0}, {VK_LWIN, 125}, {VK_PAUSE, 119}};
  for (const auto& [vk, evdev] : cases) EXPECT_EQ(d.mapVirtualKey(vk), evdev) << int(vk);
}

TEST(SimDesktopTest, ScreenReadsAndSnapshotsAgreeAndOffScreenIsInvalid) {
  SimDesktop d(100, 50);
  d.paint(10, 10, 5, 5, makeRgb(1, 2, 3));
  EXPECT_EQ(d.getPixel(12, 12), 0x030201u);
  EXPECT_EQ(d.getPixel(-1, 0), kInvalidColor);
  EXPECT_EQ(d.getPixel(100, 0), kInvalidColor);
  ScreenSnapshot s = d.snapshot(95, 45, 10, 10);
  EXPECT_EQ(s.at(99, 49), 0u);
  EXPECT_EQ(s.at(100, 49), kInvalidColor);
  EXPECT_EQ(s.at(12, 12), kInvalidColor) << "outside the snapshot";
  EXPECT_EQ(d.snapshot(10, 10, 1, 1).at(10, 10), 0x030201u);
}

TEST(SimDesktopTest, FindWindowMatchesExactlyAndNullMatchesAnything) {
  SimDesktop d;
  WindowId a = d.addWindow("Terminal", "XTerm");
  WindowId b = d.addWindow("Notes - Editor", "Gedit");
  EXPECT_EQ(findWindow(d, nullptr, "Terminal"), a);
  EXPECT_EQ(findWindow(d, "Gedit", nullptr), b);
  EXPECT_EQ(findWindow(d, "XTerm", "Notes - Editor"), 0u);
  EXPECT_EQ(findWindow(d, nullptr, "Notes"), 0u);
  EXPECT_EQ(findWindow(d, nullptr, nullptr), a);
  d.removeWindow(a);
  EXPECT_FALSE(d.activateWindow(a));
  EXPECT_TRUE(d.activateWindow(b));
  EXPECT_EQ(d.activeWindow(), b);
}

TEST(SimDesktopTest, LogsInputAndTracksKeyState) {
  SimDesktop d;
  d.keyEvent(VK_NUMLOCK, 69, 0);
  EXPECT_TRUE(d.isKeyDown(VK_NUMLOCK));
  d.keyEvent(VK_NUMLOCK, 69, KEYEVENTF_KEYUP);
  EXPECT_TRUE(d.isNumLockOn());
  EXPECT_FALSE(d.isKeyDown(VK_NUMLOCK));
  d.setCursorPos(5, 6);
  d.mouseButton(MouseButton::Left, true);
  d.sleep(50);
  EXPECT_EQ(d.tickCount(), 50u);
  d.injectEvent(testing::wheelInput(-2, 7, 8));
  d.injectEvent(testing::keyInput(InputKind::KeyDown, 'B', 48));
  EXPECT_EQ(d.logTexts(),
            (std::vector<std::string>{"keydown 0x90", "keyup 0x90", "move 5,6", "mouse left down", "sleep 50",
                                      "inject wheel -2 7,8", "inject keydown 0x42 48"}));
  EXPECT_EQ(d.cursorPos(), (Point{7, 8})) << "an injected key leaves the cursor where the wheel put it";
}

// Only what the program itself holds is let go: the user's own keys, and
// whatever was pressed and released again, stay as they are.
TEST(SimDesktopTest, ReleaseHeldInputLetsGoOfWhatTheProgramHolds) {
  SimDesktop d;
  d.setKeyDown(VK_CONTROL, true);  // the user's
  d.keyEvent(VK_SHIFT, 42, 0);
  d.keyEvent('A', 30, 0);
  d.keyEvent('A', 30, KEYEVENTF_KEYUP);
  d.mouseButton(MouseButton::Left, true);
  d.mouseButton(MouseButton::Right, true);
  d.mouseButton(MouseButton::Right, false);
  d.injectEvent(testing::keyInput(InputKind::KeyDown, 'B', 48));
  d.injectEvent(testing::buttonInput(InputKind::ButtonDown, MouseButton::Middle, 10, 20));
  d.clearLog();
  d.releaseHeldInput();
  EXPECT_EQ(d.logTexts(),
            (std::vector<std::string>{"keyup 0x10", "keyup 0x42", "mouse left up", "mouse middle up"}));
  EXPECT_FALSE(d.isKeyDown(VK_SHIFT));
  EXPECT_TRUE(d.isKeyDown(VK_CONTROL));
  d.clearLog();
  d.releaseHeldInput();
  EXPECT_TRUE(d.logTexts().empty());
}

TEST(SimDesktopTest, RecordHookGetsFedEventsOnlyWhileRunning) {
  SimDesktop d;
  std::vector<InputEvent> seen;
  InputEvent move = testing::pointerInput(InputKind::MouseMove, 1, 2);
  move.time = 3;
  move.window = 4;
  d.feedRecordedEvent(move);
  ASSERT_FALSE(d.startRecordHook([&](const InputEvent& e) { seen.push_back(e); }));
  d.feedRecordedEvent(move);
  d.stopRecordHook();
  d.feedRecordedEvent(move);
  EXPECT_EQ(seen, std::vector<InputEvent>{move});
}

}  // namespace
}  // namespace mv
