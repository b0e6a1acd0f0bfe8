// Keyboard on a real X server: key words and scan codes from the live
// layout, typing under us/de/fr, spare keycodes, key state and NumLock.
#include <gtest/gtest.h>

// Xlib only after gtest: its macros (None, Bool) clash with gtest names.
#include <X11/Xlib.h>

#include <memory>

#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "type_text.h"
#include "x11_desktop_fixture.h"
#include "x_client.h"

namespace mv {
namespace {

using testing::XClient;
using testing::XServer;

class X11KeysTest : public testing::X11DesktopFixture {};

std::string printableAscii() {
  std::string s;
  for (char c = ' '; c <= '~'; ++c) s += c;
  return s;
}

TEST_F(X11KeysTest, TextArrivesIntactUnderEveryLayout) {
  const std::string text = printableAscii() + "éß€üÄ";
  for (const char* layout : {"us", "de", "fr"}) {
    SCOPED_TRACE(layout);
    setLayout(layout);
    auto client = focusedClient();
    testing::typeText(*desktop_, text);
    EXPECT_EQ(client->waitForText(text.size()), text);
  }
}

TEST_F(X11KeysTest, KeyWordsFollowTheLayout) {
  struct Case {
    const char* layout;
    unsigned char ch;
    std::uint16_t word;
  };
  const std::uint16_t shift = kKeyWordShift << 8, level3 = kKeyWordLevel3 << 8;
  const Case cases[] = {
      {"us", 'a', 'A'},  {"us", 'A', shift | 'A'},  {"us", '1', '1'},          {"us", '!', shift | '1'},
      {"us", ';', 0xBA}, {"us", ' ', 0x20},         {"us", '\r', 0x0D},        {"us", '\t', 0x09},
      {"de", 'z', 'Z'},  {"de", '@', level3 | 'Q'}, {"de", '{', level3 | '7'}, {"de", '\\', level3 | 0xBD},
      {"fr", 'a', 'A'},  {"fr", '1', shift | '1'},  {"fr", 'm', 'M'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " '" + static_cast<char>(c.ch) + "'");
    setLayout(c.layout);
    EXPECT_EQ(desktop_->vkKeyScan(c.ch), c.word);
  }
  setLayout("us");
  EXPECT_EQ(desktop_->vkKeyScan(0xE9), kNoKey) << "bytes of UTF-8 text have no key word";
  EXPECT_EQ(desktop_->vkKeyScan('\n'), (kKeyWordCtrl << 8) | 0x0D);
}

TEST_F(X11KeysTest, ScanCodesAreKeycodesLessEight) {
  // Keycodes of the evdev keyboard that Xvfb starts with.
  const std::pair<std::uint8_t, unsigned> cases[] = {
      {'A', 38},   {'Q', 24},   {'1', 10},   {0x0D, 36},  {0x1B, 9},   {0x20, 65},  {0x08, 22},  {0x09, 23},
      {0x10, 50},  {0x11, 37},  {0x12, 64},  {0x70, 67},  {0x7B, 96},  {0x26, 111}, {0x28, 116}, {0x25, 113},
      {0x27, 114}, {0x24, 110}, {0x23, 115}, {0x21, 112}, {0x22, 117}, {0x2D, 118}, {0x2E, 119}, {0x60, 90},
      {0x69, 81},  {0x6B, 86},  {0x6F, 106}, {0x13, 127}, {0x14, 66},  {0x90, 77},  {0x91, 78},  {0x2C, 107},
      {0x5B, 133}, {0x5D, 135}, {0xBA, 47},  {0xC0, 49},
  };
  for (auto [vk, keycode] : cases) {
    SCOPED_TRACE(vk);
    EXPECT_EQ(desktop_->mapVirtualKey(vk), keycode - 8);
  }
  EXPECT_EQ(desktop_->mapVirtualKey(0xFF), 0);
  setLayout("de");
  EXPECT_EQ(desktop_->mapVirtualKey(VK_RMENU), 108 - 8) << "AltGr is the Level3 key";
  EXPECT_EQ(desktop_->mapVirtualKey('Z'), 29 - 8) << "German Z sits where US has Y";
}

TEST_F(X11KeysTest, ExtendedFlagIsAccepted) {
  auto client = focusedClient();
  desktop_->keyEvent(0x26, desktop_->mapVirtualKey(0x26), 0);
  desktop_->keyEvent(0x26, desktop_->mapVirtualKey(0x26), KEYEVENTF_KEYUP);
  desktop_->keyEvent('B', desktop_->mapVirtualKey('B'), 0);
  desktop_->keyEvent('B', desktop_->mapVirtualKey('B'), KEYEVENTF_KEYUP);
  EXPECT_EQ(client->waitForText(1), "b");
  EXPECT_EQ(client->keycodesPressed(), (std::vector<unsigned>{111, 56}));
}

TEST_F(X11KeysTest, CharactersNoLayoutHasUseSpareKeysThatAreReleasedLater) {
  auto client = focusedClient();
  const std::string text = "☃Ωλ☃ж";
  for (char32_t cp : testing::decodeUtf8(text)) EXPECT_TRUE(desktop_->typeCharacter(cp));
  EXPECT_EQ(client->waitForText(text.size()), text);
  EXPECT_FALSE(desktop_->typeCharacter(0x110000));
  EXPECT_FALSE(desktop_->canTypeCharacter(0x110000));
  EXPECT_FALSE(desktop_->canTypeCharacter(0x85)) << "a C1 control has no keysym";
  EXPECT_TRUE(desktop_->canTypeCharacter(U'\U0001F600'));
  // Once idle, the next key event hands the spare keys back.
  desktop_->sleep(2100);
  desktop_->keyEvent(VK_SHIFT, 0, 0);
  desktop_->keyEvent(VK_SHIFT, 0, KEYEVENTF_KEYUP);
  Display* display = XOpenDisplay(server_->displayName().c_str());
  ASSERT_NE(display, nullptr);
  int min = 0, max = 0, perKey = 0;
  XDisplayKeycodes(display, &min, &max);
  KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &perKey);
  int bound = 0;
  for (int i = 0; i < (max - min + 1) * perKey; ++i) bound += (syms[i] & 0xFF000000) == 0x01000000;
  XFree(syms);
  XCloseDisplay(display);
  EXPECT_EQ(bound, 0) << "no Unicode keysym stays bound";
}

TEST_F(X11KeysTest, KeyStateAndNumLock) {
  EXPECT_FALSE(desktop_->isKeyDown(VK_PAUSE));
  desktop_->keyEvent(VK_PAUSE, desktop_->mapVirtualKey(VK_PAUSE), 0);
  EXPECT_TRUE(desktop_->isKeyDown(VK_PAUSE));
  desktop_->keyEvent(VK_PAUSE, desktop_->mapVirtualKey(VK_PAUSE), KEYEVENTF_KEYUP);
  EXPECT_FALSE(desktop_->isKeyDown(VK_PAUSE));

  bool before = desktop_->isNumLockOn();
  for (bool expected : {!before, before}) {
    desktop_->keyEvent(VK_NUMLOCK, 0x45, 0);
    desktop_->keyEvent(VK_NUMLOCK, 0x45, KEYEVENTF_KEYUP);
    EXPECT_EQ(desktop_->isNumLockOn(), expected);
  }
}

TEST_F(X11KeysTest, BeepWaitsItsDurationAndRestoresTheBell) {
  Display* display = XOpenDisplay(server_->displayName().c_str());
  ASSERT_NE(display, nullptr);
  XKeyboardState before{};
  XGetKeyboardControl(display, &before);
  std::uint32_t start = desktop_->tickCount();
  desktop_->beep(880, 120);
  EXPECT_GE(desktop_->tickCount() - start, 120u);
  desktop_->beep(100000, 0);  // out-of-range pitch is clamped, not an X error
  XKeyboardState after{};
  XGetKeyboardControl(display, &after);
  EXPECT_EQ(after.bell_pitch, before.bell_pitch);
  EXPECT_EQ(after.bell_duration, before.bell_duration);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace mv
