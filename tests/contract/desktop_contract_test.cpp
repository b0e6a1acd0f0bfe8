// What every desktop backend must do, as the program relies on it: one
// table of cases per behaviour, run on each backend this build has.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "desktop_world.h"
#include "evdev/scripted_devices.h"
#include "platform/wayland/wayland_desktop.h"
#include "sendkeys/send_keys.h"
#include "text/utf8_sequence.h"

namespace mv::testing {
namespace {

class DesktopContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    world_ = makeWorld(GetParam());
    ASSERT_TRUE(world_) << GetParam() << " could not start";
  }
  Desktop& desktop() { return world_->desktop(); }

  std::unique_ptr<DesktopWorld> world_;
};

TEST_P(DesktopContract, KeysArriveAsTheCharactersTyped) {
  struct Case {
    const char* keys;
    std::string text;
  };
  const Case cases[] = {{"Hello, World! 123", "Hello, World! 123"},
                        {"+(abc)d", "ABCd"},
                        {"[x]{PLUS}~q~=_?", "[x]+\rq\r=_?"},
                        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"}};
  for (const Case& c : cases) {
    world_->openFocusedClient(100, 100, 300, 200);
    CSendKeys keys(desktop());
    ASSERT_TRUE(keys.SendKeys(c.keys, false));
    desktop().syncInput();
    // A character no key of the layout types, where none can be made to
    // (GNOME takes no keymap), is skipped; the world says which.
    std::string text;
    for (std::size_t i = 0; i < c.text.size();) {
      char32_t ch = 0;
      const int n = decodeUtf8Sequence(reinterpret_cast<const unsigned char*>(c.text.c_str() + i), ch);
      if (n == 0) {
        text += c.text[i++];
        continue;
      }
      if (world_->typesCharacter(ch)) appendUtf8(ch, text);
      i += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(world_->typedText(text.size()), text) << c.keys;
  }
}

// The keypad's digits type digits whatever NumLock is, and leave it as it
// was; its own key toggles it.
TEST_P(DesktopContract, KeypadNumLockTabReturnAndShift) {
  world_->openFocusedClient(100, 100, 300, 200);
  auto press = [&](std::uint8_t vk, bool down) {
    desktop().keyEvent(vk, desktop().mapVirtualKey(vk), down ? 0 : KEYEVENTF_KEYUP);
  };
  auto tap = [&](std::uint8_t vk) { press(vk, true), press(vk, false); };
  const bool numLock = desktop().isNumLockOn();
  tap(0x61);  // keypad 1
  EXPECT_EQ(desktop().isNumLockOn(), numLock);
  tap(VK_NUMLOCK);
  EXPECT_EQ(desktop().isNumLockOn(), !numLock);
  tap(0x62);  // keypad 2
  tap(VK_NUMLOCK);
  EXPECT_EQ(desktop().isNumLockOn(), numLock);
  tap(0x09);
  tap(0x0D);
  press(VK_SHIFT, true);
  tap('A');
  press(VK_SHIFT, false);
  tap('A');
  desktop().syncInput();
  EXPECT_EQ(world_->typedText(6), "12\t\rAa");
}

// Key words and scan codes are the layout's, wherever the world can switch
// it: the physical key of a virtual key moves with the layout.
TEST_P(DesktopContract, KeyWordsAndScanCodesFollowTheLayout) {
  struct Case {
    const char* layout;
    unsigned char ch;
    std::uint16_t word;  // vk | modifiers << 8
    std::uint8_t scanOfZ;
    const char* keys;
    const char* text;
  };
  const Case cases[] = {
      {"us", '@', 0x0132, 44, "zy{AT}{LEFTBRACE}", "zy@{"},  // Shift+2
      {"de", '@', 0x0851, 21, "zy{AT}{LEFTBRACE}", "zy@{"},  // AltGr+Q; Z and Y swap places
      {"fr", '1', 0x0131, 17, "zay1", "zay1"},               // Shift+& key; Z where US has W
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    if (!world_->useLayout(c.layout)) continue;
    EXPECT_EQ(desktop().vkKeyScan(c.ch), c.word);
    EXPECT_EQ(desktop().mapVirtualKey('Z'), c.scanOfZ);
    EXPECT_EQ(desktop().vkKeyScan(0xE9), kNoKey);  // UTF-8 bytes go through typeCharacter
    world_->openFocusedClient(100, 100, 300, 200);
    CSendKeys keys(desktop());
    ASSERT_TRUE(keys.SendKeys(c.keys, false));
    desktop().syncInput();
    EXPECT_EQ(world_->typedText(std::strlen(c.text)), c.text);
  }
}

TEST_P(DesktopContract, ButtonsArriveWhereTheCursorIs) {
  const Point o = world_->openFocusedClient(50, 60, 300, 200);
  struct Click {
    MouseButton button;
    Point at;
  };
  // Places in the client, from its corner.
  const Click clicks[] = {
      {MouseButton::Left, {50, 40}}, {MouseButton::Right, {150, 90}}, {MouseButton::Middle, {1, 1}}};
  std::vector<ClientButton> expected;
  for (const Click& c : clicks) {
    const Point at{o.x + c.at.x, o.y + c.at.y};
    desktop().setCursorPos(at.x, at.y);
    // A read of the pointer (an overlay on Wayland) leaves the client under it.
    EXPECT_EQ(desktop().cursorPos(), at);
    desktop().mouseButton(c.button, true);
    desktop().mouseButton(c.button, false);
    expected.push_back({c.button, true, at});
    expected.push_back({c.button, false, at});
  }
  EXPECT_EQ(world_->buttons(expected.size()), expected);
  EXPECT_FALSE(world_->anyButtonDown());
}

TEST_P(DesktopContract, TheCursorMovesAndStopsAtTheScreensEdges) {
  const int w = world_->screenWidth(), h = world_->screenHeight();
  const std::pair<Point, Point> moves[] = {
      {{0, 0}, {0, 0}},   {{10, 20}, {10, 20}},       {{w - 1, h - 1}, {w - 1, h - 1}},
      {{-5, -7}, {0, 0}}, {{w + 100, 5}, {w - 1, 5}}, {{5, h + 100}, {5, h - 1}}};
  for (const auto& [to, at] : moves) {
    desktop().setCursorPos(to.x, to.y);
    EXPECT_EQ(desktop().cursorPos(), at) << to.x << "," << to.y;
  }
}

TEST_P(DesktopContract, PaintedPixelsReadBackAndPointsOffTheScreenAreInvalid) {
  const COLORREF colours[] = {makeRgb(255, 0, 0), makeRgb(0, 255, 0), makeRgb(1, 2, 3),
                              makeRgb(255, 255, 255)};
  // Each read at once: a desktop that places windows itself may stack them.
  for (int i = 0; i < 4; ++i) {
    const Point o = world_->paint(100 + 60 * i, 200, 50, 40, colours[i]);
    EXPECT_EQ(desktop().getPixel(o.x + 25, o.y + 20), colours[i]) << i;
    const ScreenSnapshot s = desktop().snapshot(o.x, o.y, 50, 40);
    EXPECT_EQ(s.at(o.x, o.y), colours[i]);
    EXPECT_EQ(s.at(o.x + 49, o.y + 39), colours[i]);
  }
  const int w = world_->screenWidth(), h = world_->screenHeight();
  for (Point off : {Point{-1, 0}, Point{0, -1}, Point{w, 0}, Point{0, h}})
    EXPECT_EQ(desktop().getPixel(off.x, off.y), kInvalidColor) << off.x << "," << off.y;
  const ScreenSnapshot edge = desktop().snapshot(w - 2, h - 2, 4, 4);
  EXPECT_NE(edge.at(w - 1, h - 1), kInvalidColor);
  EXPECT_EQ(edge.at(w, h - 1), kInvalidColor);
  EXPECT_EQ(edge.at(w - 1, h), kInvalidColor);
}

TEST_P(DesktopContract, WindowsAreFoundActivatedAndMayVanishAtAnyTime) {
  if (!desktop().capabilities().windows) {
    // Nothing is listed, and nothing answers as if it were.
    EXPECT_TRUE(desktop().topLevelWindows().empty());
    EXPECT_EQ(desktop().activeWindow(), 0u);
    EXPECT_FALSE(desktop().activateWindow(1));
    EXPECT_EQ(desktop().windowTitle(1), "");
    return;
  }
  const WindowId first = world_->openWindow("contract first", "ContractA");
  const WindowId second = world_->openWindow("contract second", "ContractB");
  const std::vector<WindowId> all = desktop().topLevelWindows();
  for (WindowId w : {first, second}) EXPECT_NE(std::find(all.begin(), all.end(), w), all.end());
  EXPECT_EQ(desktop().windowTitle(second), "contract second");
  EXPECT_EQ(desktop().windowClass(second), "ContractB");
  EXPECT_EQ(findWindow(desktop(), "ContractA", nullptr), first);
  EXPECT_EQ(findWindow(desktop(), nullptr, "contract second"), second);
  EXPECT_TRUE(desktop().activateWindow(first));
  EXPECT_EQ(desktop().activeWindow(), first);

  world_->closeWindow(second);
  EXPECT_EQ(desktop().windowTitle(second), "");
  EXPECT_EQ(desktop().windowClass(second), "");
  EXPECT_FALSE(desktop().activateWindow(second));
  EXPECT_EQ(findWindow(desktop(), nullptr, "contract second"), 0u);
}

TEST_P(DesktopContract, EverythingHeldIsReleased) {
  const Point o = world_->openFocusedClient(100, 100, 300, 200);
  desktop().keyEvent(VK_SHIFT, desktop().mapVirtualKey(VK_SHIFT), 0);
  desktop().keyEvent('A', desktop().mapVirtualKey('A'), 0);
  desktop().setCursorPos(o.x + 50, o.y + 50);
  desktop().mouseButton(MouseButton::Left, true);
  desktop().syncInput();
  EXPECT_TRUE(desktop().isKeyDown(VK_SHIFT));
  EXPECT_TRUE(world_->anyButtonDown());
  desktop().releaseHeldInput();
  desktop().syncInput();
  EXPECT_FALSE(desktop().isKeyDown(VK_SHIFT));
  EXPECT_FALSE(desktop().isKeyDown('A'));
  // mutter answers the sync before its event queue reaches the client.
  bool released = false;
  for (int i = 0; i < 200 && !released; ++i) {
    released = !world_->anyButtonDown();
    if (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(released);
}

TEST_P(DesktopContract, RecordedEventsPlayBackThroughInjectEvent) {
  const Point o = world_->openFocusedClient(100, 100, 300, 200);
  const Point at{o.x + 40, o.y + 30};
  // 'a' by its evdev code, 'b' by its virtual key alone.
  auto key = [](InputKind kind, std::uint8_t vk, std::uint8_t evdevCode) {
    InputEvent e;
    e.kind = kind, e.vk = vk, e.evdevCode = evdevCode;
    return e;
  };
  auto button = [&](InputKind kind) {
    InputEvent e;
    e.kind = kind, e.point = at, e.button = MouseButton::Left;
    return e;
  };
  for (const InputEvent& e :
       {key(InputKind::KeyDown, 'A', 30), key(InputKind::KeyUp, 'A', 30), key(InputKind::KeyDown, 'B', 0),
        key(InputKind::KeyUp, 'B', 0), button(InputKind::ButtonDown), button(InputKind::ButtonUp)})
    desktop().injectEvent(e);
  desktop().syncInput();
  EXPECT_EQ(world_->typedText(2), "ab");
  const std::vector<ClientButton> expected = {{MouseButton::Left, true, at}, {MouseButton::Left, false, at}};
  EXPECT_EQ(world_->buttons(2), expected);
  EXPECT_FALSE(world_->anyButtonDown());
}

// Where the desktop reads the kernel's input devices (Wayland), a scripted
// keyboard and mouse are recorded with the cursor where the desktop reads
// it, and what was recorded plays back as the user typed and clicked. The
// Pause and Insert keys reach their watches with the focus in the client.
TEST_P(DesktopContract, InputFromTheDevicesIsRecordedAndPlaysBack) {
  auto* wayland = dynamic_cast<wayland::WaylandDesktop*>(&desktop());
  if (!wayland) GTEST_SKIP() << "this desktop records from its own server";
  ScriptedDevices devices;
  wayland->useInputDevices(devices.devices());
  EXPECT_TRUE(desktop().capabilities().record);
  const Point o = world_->openFocusedClient(100, 100, 300, 200);
  const Point at{o.x + 40, o.y + 30};

  Received received;
  ASSERT_FALSE(desktop().startRecordHook([&](const InputEvent& e) { received.event(e); }));
  desktop().recordMoves(true);
  devices.tap(KEY_A);
  devices.tap(KEY_B);
  desktop().setCursorPos(at.x, at.y);
  devices.motion(1, 0);
  devices.frame({{{}, EV_KEY, BTN_LEFT, 1}});
  devices.frame({{{}, EV_KEY, BTN_LEFT, 0}});
  std::vector<InputEvent> recorded = received.eventsUntil(
      [](const std::vector<InputEvent>& e) { return !e.empty() && e.back().kind == InputKind::ButtonUp; });
  desktop().stopRecordHook();

  std::vector<InputEvent> keysAndButtons;
  for (const InputEvent& e : recorded)
    if (e.kind != InputKind::MouseMove) keysAndButtons.push_back(e);
  ASSERT_EQ(keysAndButtons.size(), 6u);
  const InputKind kinds[] = {InputKind::KeyDown, InputKind::KeyUp,      InputKind::KeyDown,
                             InputKind::KeyUp,   InputKind::ButtonDown, InputKind::ButtonUp};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(keysAndButtons[i].kind, kinds[i]) << i;
  EXPECT_EQ(keysAndButtons[0].vk, 'A');
  EXPECT_EQ(keysAndButtons[0].evdevCode, KEY_A);
  EXPECT_EQ(keysAndButtons[2].vk, 'B');
  EXPECT_EQ(keysAndButtons[4].point, at);
  EXPECT_EQ(keysAndButtons[5].point, at);

  desktop().setCursorPos(o.x + 200, o.y + 150);
  for (const InputEvent& e : recorded) desktop().injectEvent(e);
  desktop().syncInput();
  EXPECT_EQ(world_->typedText(2), "ab");
  const std::vector<ClientButton> expected = {{MouseButton::Left, true, at}, {MouseButton::Left, false, at}};
  EXPECT_EQ(world_->buttons(2), expected);

  std::atomic<int> stops = 0, captures = 0;
  ASSERT_FALSE(desktop().watchStopKey([&] { ++stops; }));
  ASSERT_FALSE(desktop().watchCaptureKey([&] {
    received.event({});
    ++captures;
  }));
  devices.tap(KEY_PAUSE);
  devices.tap(KEY_INSERT);
  received.events(recorded.size() + 1);
  desktop().watchStopKey(nullptr);
  desktop().watchCaptureKey(nullptr);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(captures, 1);
}

// Without a device this user may read, recording and the keys are refused
// in words that say how to allow it.
TEST_P(DesktopContract, UnreadableDevicesAreRefusedWithTheWayToAllowThem) {
  auto* wayland = dynamic_cast<wayland::WaylandDesktop*>(&desktop());
  if (!wayland) GTEST_SKIP() << "this desktop records from its own server";
  ScriptedDevices folder;
  evdev::InputDevices denied = folder.devices();
  denied.open = [](const std::string&) {
    return evdev::OpenedDevice{evdev::OpenedDevice::Outcome::Denied, {}};
  };
  wayland->useInputDevices(denied);
  EXPECT_FALSE(desktop().capabilities().record);
  EXPECT_FALSE(desktop().capabilities().stopKey);
  for (const Refusal& refused : {desktop().startRecordHook([](const InputEvent&) {}),
                                 desktop().watchStopKey([] {}), desktop().watchCaptureKey([] {})}) {
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, evdev::inputAccessDenied().reason);
  }
  EXPECT_NE(evdev::inputAccessDenied().reason.find("sudo usermod -aG input $USER"), std::string::npos);
}

TEST_P(DesktopContract, WhatADesktopDoesNotOfferIsRefused) {
  const Capabilities can = desktop().capabilities();
  const Refusal record = desktop().startRecordHook([](const InputEvent&) {});
  desktop().stopRecordHook();
  EXPECT_EQ(record.has_value(), !can.record);
  const Refusal stopKey = desktop().watchStopKey([] {});
  desktop().watchStopKey(nullptr);
  EXPECT_EQ(stopKey.has_value(), !can.stopKey);
  for (const Refusal& refused : {record, stopKey}) {
    if (refused) {
      EXPECT_FALSE(refused->reason.empty());
    }
  }
}

// Another thread types and reads the screen while this one waits.
TEST_P(DesktopContract, CallsFromAnotherThreadWork) {
  world_->openFocusedClient(100, 100, 300, 200);
  std::thread typing([&] {
    CSendKeys keys(desktop());
    keys.SendKeys("xy", false);
    desktop().syncInput();
  });
  typing.join();
  EXPECT_EQ(world_->typedText(2), "xy");

  const COLORREF colour = makeRgb(200, 40, 90);
  const Point o = world_->paint(500, 300, 40, 40, colour);
  COLORREF seen = 0;
  std::thread reading([&] { seen = desktop().getPixel(o.x + 20, o.y + 20); });
  reading.join();
  EXPECT_EQ(seen, colour);
}

INSTANTIATE_TEST_SUITE_P(Backends, DesktopContract, ::testing::ValuesIn(worldNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace mv::testing
