// The simulated desktop behaves as the real one does where tests rely on it.
#include "platform/sim/sim_desktop.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(d.mapVirtualKey('A'), 0x1E);
  EXPECT_EQ(d.mapVirtualKey(0x0D), 0x1C);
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
  d.keyEvent(VK_NUMLOCK, 0x45, KEYEVENTF_EXTENDEDKEY);
  EXPECT_TRUE(d.isKeyDown(VK_NUMLOCK));
  d.keyEvent(VK_NUMLOCK, 0x45, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP);
  EXPECT_TRUE(d.isNumLockOn());
  EXPECT_FALSE(d.isKeyDown(VK_NUMLOCK));
  d.setCursorPos(5, 6);
  d.mouseEvent(MOUSEEVENTF_LEFTDOWN);
  d.sleep(50);
  EXPECT_EQ(d.tickCount(), 50u);
  EXPECT_EQ(d.logTexts(), (std::vector<std::string>{"keydown 0x90 ext", "keyup 0x90 ext", "move 5,6",
                                                    "mouse 0x2", "sleep 50"}));
  EXPECT_EQ(d.cursorPos(), (Point{5, 6}));
}

// Only what the program itself holds is let go: the user's own keys, and
// whatever was pressed and released again, stay as they are.
TEST(SimDesktopTest, ReleaseHeldInputLetsGoOfWhatTheProgramHolds) {
  SimDesktop d;
  d.setKeyDown(VK_CONTROL, true);  // the user's
  d.keyEvent(VK_SHIFT, 0x2A, 0);
  d.keyEvent('A', 0x1E, 0);
  d.keyEvent('A', 0x1E, KEYEVENTF_KEYUP);
  d.mouseEvent(MOUSEEVENTF_LEFTDOWN);
  d.mouseEvent(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP);
  d.injectEvent(EVENTMSG{WM_KEYDOWN, 'B' | 0x30 << 8, 1, 0, 0});
  d.injectEvent(EVENTMSG{WM_MBUTTONDOWN, 10, 20, 0, 0});
  d.clearLog();
  d.releaseHeldInput();
  EXPECT_EQ(d.logTexts(), (std::vector<std::string>{"keyup 0x10", "keyup 0x42", "mouse 0x4", "mouse 0x40"}));
  EXPECT_FALSE(d.isKeyDown(VK_SHIFT));
  EXPECT_TRUE(d.isKeyDown(VK_CONTROL));
  d.clearLog();
  d.releaseHeldInput();
  EXPECT_TRUE(d.logTexts().empty());
}

TEST(SimDesktopTest, RecordHookGetsFedEventsOnlyWhileRunning) {
  SimDesktop d;
  std::vector<EVENTMSG> seen;
  EVENTMSG move{WM_MOUSEMOVE, 1, 2, 3, 4};
  d.feedRecordedEvent(move);
  ASSERT_FALSE(d.startRecordHook([&](const EVENTMSG& e) { seen.push_back(e); }));
  d.feedRecordedEvent(move);
  d.stopRecordHook();
  d.feedRecordedEvent(move);
  EXPECT_EQ(seen, std::vector<EVENTMSG>{move});
}

}  // namespace
}  // namespace mv
