// Input events packed into EVENTMSG records and back: every event a desktop
// records becomes the record recordings have always held and plays back as
// itself; hand-written records play what playback has always read from them.
#include "macro/event_codec.h"

#include <gtest/gtest.h>

#include "macro/macro_fixture.h"
#include "support/input_events.h"

namespace mv::testing {
namespace {

InputEvent key(InputKind kind, std::uint8_t vk, std::uint8_t evdev, bool extended = false, bool alt = false,
               bool ctrl = false) {
  InputEvent e = keyInput(kind, vk, evdev, extended);
  e.altDown = alt;
  e.ctrlDown = ctrl;
  return e;
}

// Events as recorders hand them over, and the records they have always
// stood for: the one encodes to the other and decodes back unchanged.
TEST(EventCodecTest, RecordedEventsRoundTripExactly) {
  using K = InputKind;
  const struct {
    InputEvent event;
    EVENTMSG record;
  } cases[] = {
      {key(K::KeyDown, 'A', 30), {WM_KEYDOWN, 'A' | 30 << 8, 1}},
      {key(K::KeyUp, 'A', 30), {WM_KEYUP, 'A' | 30 << 8, 1}},
      {key(K::KeyDown, 0x26, 103, true), {WM_KEYDOWN, 0x26 | 103 << 8, 0x8001}},
      {key(K::KeyDown, 'X', 45, false, true), {WM_SYSKEYDOWN, 'X' | 45 << 8, 1}},
      {key(K::KeyUp, VK_MENU, 56, false, true), {WM_SYSKEYUP, VK_MENU | 56 << 8, 1}},
      {key(K::KeyUp, VK_RMENU, 100, true, true), {WM_SYSKEYUP, VK_RMENU | 100 << 8, 0x8001}},
      {key(K::KeyDown, 0xFF, 247), {WM_KEYDOWN, 0xFF | 247 << 8, 1}},
      {pointerInput(K::MouseMove, 431, 288), {WM_MOUSEMOVE, 431, 288}},
      {pointerInput(K::MouseMove, -100, 65535), {WM_MOUSEMOVE, 4294967196u, 65535}},
      {buttonInput(K::ButtonDown, MouseButton::Left, 10, 20), {WM_LBUTTONDOWN, 10, 20}},
      {buttonInput(K::ButtonUp, MouseButton::Left, 10, 20), {WM_LBUTTONUP, 10, 20}},
      {buttonInput(K::ButtonDown, MouseButton::Right, 1, 2), {WM_RBUTTONDOWN, 1, 2}},
      {buttonInput(K::ButtonUp, MouseButton::Right, 1, 2), {WM_RBUTTONUP, 1, 2}},
      {buttonInput(K::ButtonDown, MouseButton::Middle, 3, 4), {WM_MBUTTONDOWN, 3, 4}},
      {buttonInput(K::ButtonUp, MouseButton::Middle, 3, 4), {WM_MBUTTONUP, 3, 4}},
      {wheelInput(1, 10, 20), {WM_MOUSEWHEEL, 10, 20 | 120u << 16}},
      {wheelInput(-1, 10, 20), {WM_MOUSEWHEEL, 10, 20 | 0xFF88u << 16}},
      {wheelInput(-273, 10, 20), {WM_MOUSEWHEEL, 10, 20 | 0x8008u << 16}},
  };
  for (auto c : cases) {
    c.event.time = c.record.time = 2465;
    c.event.window = c.record.hwnd = 0x2A00007;
    SCOPED_TRACE(messageLine(c.record));
    EXPECT_EQ(encodeEvent(c.event), c.record);
    EXPECT_EQ(decodeEvent(c.record), c.event);
  }
}

// Alt held with Ctrl is no system key; a window id wider than the record's
// field keeps its low 32 bits; a wheel turned further than 16 bits hold
// packs the most it can; the wheel's y keeps its low 16 bits.
TEST(EventCodecTest, WhatARecordCannotHoldIsPackedAsBeforeOrClamped) {
  using K = InputKind;
  EXPECT_EQ(encodeEvent(key(K::KeyDown, 'Q', 16, false, true, true)).message, WM_KEYDOWN);
  EXPECT_EQ(encodeEvent(key(K::KeyDown, VK_CONTROL, 29, false, false, true)).message, WM_KEYDOWN);
  InputEvent far = pointerInput(K::MouseMove, 1, 2);
  far.window = 0x100000005;
  EXPECT_EQ(encodeEvent(far).hwnd, 5u);
  EXPECT_EQ(encodeEvent(wheelInput(1000, 0, 0)).paramH, 0x7FF8u << 16);
  EXPECT_EQ(encodeEvent(wheelInput(-1000, 0, 0)).paramH, 0x8008u << 16);
  EXPECT_EQ(encodeEvent(wheelInput(1, -1, 70000)).paramH, (70000u & 0xFFFF) | 120u << 16);
}

// Records no recorder writes, as message lines may hold them: each plays
// what playback has always read from it, and nothing where it played nothing.
TEST(EventCodecTest, HandWrittenRecordsPlayWhatTheyAlwaysPlayed) {
  using K = InputKind;
  const struct {
    EVENTMSG record;
    std::optional<InputEvent> played;
  } cases[] = {
      // Messages no desktop plays: double clicks, characters, none at all.
      {{0x203, 10, 20}, std::nullopt},
      {{0x102, 'a', 1}, std::nullopt},
      {{0x20E, 10, 20 | 120u << 16}, std::nullopt},
      {{0, 0, 0}, std::nullopt},
      // Keys: paramL's high half and paramH's bits other than 0x8000 count for nothing.
      {{WM_KEYDOWN, 0xABCD0000u | 'A' | 30 << 8, 0}, key(K::KeyDown, 'A', 30)},
      {{WM_KEYUP, 'A', 0xC0000001u}, key(K::KeyUp, 'A', 0)},
      {{WM_KEYDOWN, 0x26 | 103 << 8, 0x8000}, key(K::KeyDown, 0x26, 103, true)},
      // Mouse: y is paramH's low 16 bits.
      {{WM_MOUSEMOVE, 5, 0x12345}, pointerInput(K::MouseMove, 5, 0x2345)},
      {{WM_LBUTTONDOWN, 5, 4294967196u}, buttonInput(K::ButtonDown, MouseButton::Left, 5, 65436)},
      // Wheel deltas round towards zero, at least one step; none is down.
      {{WM_MOUSEWHEEL, 1, 2 | 60u << 16}, wheelInput(1, 1, 2)},
      {{WM_MOUSEWHEEL, 1, 2 | 0u << 16}, wheelInput(-1, 1, 2)},
      {{WM_MOUSEWHEEL, 1, 2 | 0xFFFFu << 16}, wheelInput(-1, 1, 2)},
      {{WM_MOUSEWHEEL, 1, 2 | 359u << 16}, wheelInput(2, 1, 2)},
      {{WM_MOUSEWHEEL, 1, 2 | 0x7FFFu << 16}, wheelInput(273, 1, 2)},
      {{WM_MOUSEWHEEL, 1, 2 | 0x8000u << 16}, wheelInput(-273, 1, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(messageLine(c.record));
    const std::optional<InputEvent> played = decodeEvent(c.record);
    EXPECT_EQ(played, c.played);
    // Written back, it plays the same again.
    if (played) {
      EXPECT_EQ(decodeEvent(encodeEvent(*played)), played);
    }
  }
}

class EventCodecPlaybackTest : public MacroFixture {};

// A message no desktop plays is fetched, waited for and skipped like any
// other: the events around it keep their times.
TEST_F(EventCodecPlaybackTest, APlaybackPassesOverWhatNoDesktopPlays) {
  state.recording.macroFastWhenNotClicked = false;
  setEvents({event(WM_KEYDOWN, 'A', 1, 100), event(0x203, 5, 5, 200), event(WM_KEYUP, 'A', 1, 300)});
  playback.startPlayback();
  clock.runAll();
  EXPECT_EQ(injected(), (std::vector<std::string>{"inject 0x100 65,1 @100", "inject 0x101 65,1 @300"}));
  EXPECT_FALSE(playback.playing());
}

}  // namespace
}  // namespace mv::testing
