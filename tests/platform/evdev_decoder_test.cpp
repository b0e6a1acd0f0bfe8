// Device records decode into the events X11's recorder gives for the same
// input: keys with the keymap's virtual key and the modifiers held on any
// device, clicks and wheel steps where the cursor is, moves at the rate
// asked; dropped records, repeats and the wheel's two resolutions included.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "evdev/reader_support.h"
#include "platform/evdev/input_decoder.h"
#include "platform/xkb_layout.h"

namespace mv::evdev {
namespace {

using testing::record;

input_event key(std::uint16_t code, std::int32_t value) { return record(EV_KEY, code, value); }
input_event rel(std::uint16_t code, std::int32_t value) { return record(EV_REL, code, value); }

std::string text(const InputEvent& e) {
  std::ostringstream s;
  auto point = [&] { s << " " << e.point.x << "," << e.point.y; };
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
      s << (e.kind == InputKind::KeyDown ? "down " : "up ") << std::hex << int(e.vk) << std::dec << " "
        << int(e.evdevCode) << (e.altDown ? " alt" : "") << (e.ctrlDown ? " ctrl" : "")
        << (e.extended ? " ext" : "");
      break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
      s << (e.kind == InputKind::ButtonDown ? "press " : "release ")
        << (e.button == MouseButton::Left    ? "left"
            : e.button == MouseButton::Right ? "right"
                                             : "middle");
      point();
      break;
    case InputKind::Wheel:
      s << "wheel " << e.wheelSteps;
      point();
      break;
    case InputKind::MouseMove:
      s << "move";
      point();
      break;
  }
  s << " @" << e.time;
  return s.str();
}

class EvdevDecoderTest : public ::testing::Test {
 protected:
  // One device's frame: the records, then SYN_REPORT, all at `ms`.
  void frame(DeviceDecoder& device, std::uint64_t ms, std::initializer_list<input_event> records) {
    for (input_event r : records) {
      r.input_event_sec = static_cast<decltype(r.input_event_sec)>(ms / 1000);
      r.input_event_usec = static_cast<decltype(r.input_event_usec)>(ms % 1000 * 1000);
      device.feed(r, out);
    }
    device.feed(record(EV_SYN, SYN_REPORT, 0, ms), out);
  }
  std::vector<std::string> take() {
    std::vector<std::string> texts;
    for (const InputEvent& e : out) texts.push_back(text(e));
    out.clear();
    return texts;
  }
  DecoderSetup setup(std::uint32_t moveIntervalMs = 0) {
    return DecoderSetup{[this] { return layout; },
                        [this] {
                          ++reads;
                          return cursor;
                        },
                        moveIntervalMs};
  }

  std::shared_ptr<const KeyLayout> layout = XkbLayout::named("us");
  std::optional<Point> cursor = Point{10, 20};
  int reads = 0;
  std::vector<InputEvent> out;
};

using Events = std::vector<std::string>;

// Right Alt is Alt on a US keyboard and AltGr (VK_RMENU, no Alt) on a
// German one, as X11 records them; a key's release still counts its own
// modifier.
TEST_F(EvdevDecoderTest, KeysCarryTheKeymapsVirtualKeyAndTheModifiersHeld) {
  struct Case {
    const char* layout;
    Events rightAltAndQ;
  };
  const Case cases[] = {
      {"us",
       {"down 12 100 alt ext @3000", "down 51 16 alt @3001", "up 51 16 alt @3002",
        "up 12 100 alt ext @3003"}},
      {"de", {"down a5 100 ext @3000", "down 51 16 @3001", "up 51 16 @3002", "up a5 100 ext @3003"}},
  };
  for (const Case& c : cases) {
    layout = XkbLayout::named(c.layout);
    ASSERT_TRUE(layout);
    InputSeat seat(setup());
    DeviceDecoder keyboard(seat, nullptr, 0);
    frame(keyboard, 1000, {record(EV_MSC, MSC_SCAN, 0x700e0), key(KEY_LEFTCTRL, 1)});
    frame(keyboard, 1001, {key(KEY_C, 1)});
    frame(keyboard, 1002, {key(KEY_C, 0)});
    frame(keyboard, 1003, {key(KEY_LEFTCTRL, 0)});
    frame(keyboard, 2000, {key(KEY_UP, 1), key(KEY_UP, 0)});
    EXPECT_EQ(take(), (Events{"down 11 29 ctrl @1000", "down 43 46 ctrl @1001", "up 43 46 ctrl @1002",
                              "up 11 29 ctrl @1003", "down 26 103 ext @2000", "up 26 103 ext @2000"}))
        << c.layout;
    frame(keyboard, 3000, {key(KEY_RIGHTALT, 1)});
    frame(keyboard, 3001, {key(KEY_Q, 1)});
    frame(keyboard, 3002, {key(KEY_Q, 0)});
    frame(keyboard, 3003, {key(KEY_RIGHTALT, 0)});
    EXPECT_EQ(take(), c.rightAltAndQ) << c.layout;
  }
}

// A held key repeats (value 2) and a lost release shows as a second press:
// neither is a new press, nor is a release of a key not held.
TEST_F(EvdevDecoderTest, AKeyIsPressedOnceUntilReleased) {
  InputSeat seat(setup());
  DeviceDecoder keyboard(seat, nullptr, 0);
  frame(keyboard, 1, {key(KEY_A, 1)});
  frame(keyboard, 2, {key(KEY_A, 2)});
  frame(keyboard, 3, {key(KEY_A, 2)});
  frame(keyboard, 4, {key(KEY_A, 1)});
  frame(keyboard, 5, {key(KEY_A, 0)});
  frame(keyboard, 6, {key(KEY_A, 0)});
  frame(keyboard, 7, {key(KEY_B, 2)});
  EXPECT_EQ(take(), (Events{"down 41 30 @1", "up 41 30 @5"}));
}

// After SYN_DROPPED nothing counts up to the next SYN_REPORT, the frame cut
// short included; then the held keys and buttons are what the device says,
// or nothing when it cannot say.
TEST_F(EvdevDecoderTest, DroppedRecordsAreMadeGoodFromTheDevicesHeldKeys) {
  struct Case {
    const char* name;
    std::optional<KeyBits> heldAfter;
    Events resync;
  };
  KeyBits shiftAndD;
  shiftAndD.set(KEY_LEFTSHIFT).set(KEY_D);
  const Case cases[] = {
      {"device says", shiftAndD, {"up 41 30 @500", "release left 10,20 @500", "down 44 32 @500"}},
      {"device cannot say", std::nullopt, {"up 41 30 @500", "up 10 42 @500", "release left 10,20 @500"}},
  };
  for (const Case& c : cases) {
    std::optional<KeyBits> held;
    InputSeat seat(setup());
    DeviceDecoder device(
        seat, [&held] { return held; }, 0);
    frame(device, 100, {key(KEY_LEFTSHIFT, 1), key(KEY_A, 1), key(BTN_LEFT, 1)});
    out.clear();
    held = c.heldAfter;
    device.feed(key(KEY_B, 1), out);  // the frame the kernel cut short
    device.feed(record(EV_SYN, SYN_DROPPED, 0, 200), out);
    device.feed(key(KEY_C, 1), out);
    device.feed(rel(REL_WHEEL, 3), out);
    EXPECT_TRUE(out.empty()) << c.name;
    device.feed(record(EV_SYN, SYN_REPORT, 0, 500), out);
    EXPECT_EQ(take(), c.resync) << c.name;
    frame(device, 600, {key(KEY_D, 0), key(KEY_E, 1)});
    EXPECT_EQ(take().size(), c.heldAfter ? 2u : 1u) << c.name << ": D was held only if the device said so";
  }
}

// Each case: wheel records of successive frames, and the steps decoded.
TEST_F(EvdevDecoderTest, WheelNotchesAreCountedOnceAtEitherResolution) {
  struct Case {
    const char* name;
    std::vector<std::vector<input_event>> frames;
    std::vector<int> steps;
  };
  const Case cases[] = {
      {"notches", {{rel(REL_WHEEL, 1)}, {rel(REL_WHEEL, -2)}}, {1, -2}},
      {"both resolutions in a frame",
       {{rel(REL_WHEEL_HI_RES, 120), rel(REL_WHEEL, 1)}, {rel(REL_WHEEL, -2), rel(REL_WHEEL_HI_RES, -240)}},
       {1, -2}},
      {"fine steps gather",
       {{rel(REL_WHEEL_HI_RES, 30)}, {rel(REL_WHEEL_HI_RES, 30)}, {rel(REL_WHEEL_HI_RES, 60)}},
       {1}},
      {"turning back starts afresh",
       {{rel(REL_WHEEL_HI_RES, 90)}, {rel(REL_WHEEL_HI_RES, -30)}, {rel(REL_WHEEL_HI_RES, -90)}},
       {-1}},
      {"notches alone once fine ones came",
       {{rel(REL_WHEEL, 1)}, {rel(REL_WHEEL_HI_RES, 120), rel(REL_WHEEL, 1)}, {rel(REL_WHEEL, 1)}},
       {1, 1}},
      {"sideways is not recorded", {{rel(REL_HWHEEL, 1), rel(REL_HWHEEL_HI_RES, 120)}}, {}},
  };
  for (const Case& c : cases) {
    InputSeat seat(setup());
    DeviceDecoder mouse(seat, nullptr, 0);
    std::uint64_t ms = 0;
    for (const auto& records : c.frames) {
      for (const input_event& r : records) mouse.feed(r, out);
      mouse.feed(record(EV_SYN, SYN_REPORT, 0, ++ms), out);
    }
    std::vector<int> steps;
    for (const InputEvent& e : out) {
      ASSERT_EQ(e.kind, InputKind::Wheel) << c.name;
      EXPECT_EQ(e.point, (Point{10, 20})) << c.name;
      steps.push_back(e.wheelSteps);
    }
    EXPECT_EQ(steps, c.steps) << c.name;
    out.clear();
  }
}

// A click is where the cursor is at its press, read then; motion before it
// is read in the same look and comes first. A cursor that cannot be read
// leaves the last point known.
TEST_F(EvdevDecoderTest, ClicksAreWhereTheCursorIsReadAtEachPress) {
  InputSeat seat(setup(1000));
  DeviceDecoder mouse(seat, nullptr, 0);
  frame(mouse, 0, {rel(REL_X, 5)});
  EXPECT_EQ(take(), (Events{"move 10,20 @0"}));
  cursor = Point{30, 40};
  frame(mouse, 10, {rel(REL_X, 5), rel(REL_Y, 1)});
  frame(mouse, 20, {key(BTN_LEFT, 1)});
  EXPECT_EQ(take(), (Events{"move 30,40 @10", "press left 30,40 @20"}));
  cursor = Point{31, 40};
  frame(mouse, 30, {rel(REL_X, 1), key(BTN_LEFT, 0), key(BTN_RIGHT, 1)});
  EXPECT_EQ(take(), (Events{"move 31,40 @30", "release left 31,40 @30", "press right 31,40 @30"}));
  EXPECT_EQ(reads, 4) << "one read for the first move, then one per click, motion read with it";
  cursor.reset();
  frame(mouse, 40, {key(BTN_RIGHT, 0), key(BTN_MIDDLE, 1)});
  frame(mouse, 50, {key(BTN_SIDE, 1), key(BTN_MIDDLE, 0), key(BTN_TOUCH, 1)});
  EXPECT_EQ(take(),
            (Events{"release right 31,40 @40", "press middle 31,40 @40", "release middle 31,40 @50"}));
}

// Motion is read at once, then at most once per interval: what moved in
// between is read when the interval ends, with the time of the last motion,
// or at once for a click. A read that finds the cursor unmoved adds nothing.
TEST_F(EvdevDecoderTest, MovesAreReadAtTheRateAsked) {
  InputSeat seat(setup(50));
  DeviceDecoder mouse(seat, nullptr, 0);
  DeviceDecoder tablet(seat, nullptr, 0);
  EXPECT_FALSE(seat.nextDue());
  frame(mouse, 1000, {rel(REL_X, 1)});
  EXPECT_EQ(take(), (Events{"move 10,20 @1000"}));
  cursor = Point{11, 20};
  frame(mouse, 1010, {rel(REL_X, 1)});
  frame(tablet, 1020, {record(EV_ABS, ABS_X, 500)});
  EXPECT_EQ(seat.nextDue(), 1050u);
  seat.tick(1049, out);
  EXPECT_TRUE(out.empty());
  seat.tick(1050, out);
  EXPECT_EQ(take(), (Events{"move 11,20 @1020"}));
  EXPECT_FALSE(seat.nextDue());
  frame(mouse, 1060, {rel(REL_Y, 1)});
  seat.tick(1110, out);
  EXPECT_TRUE(out.empty()) << "the cursor did not move";
  cursor = Point{12, 20};
  frame(mouse, 1120, {rel(REL_Y, 1)});
  frame(mouse, 1130, {key(BTN_LEFT, 1)});
  EXPECT_EQ(take(), (Events{"move 12,20 @1120", "press left 12,20 @1130"}));
  EXPECT_EQ(reads, 4);
}

// The compositor merges every device into one seat: Ctrl held on one
// keyboard is held for a key of another, also when it was down before
// reading began; a device that goes releases what it held.
TEST_F(EvdevDecoderTest, ModifiersAreTheSeatsAndAGoneDeviceReleasesItsKeys) {
  InputSeat seat(setup());
  KeyBits ctrlHeld;
  ctrlHeld.set(KEY_RIGHTCTRL);
  DeviceDecoder first(
      seat, [&] { return ctrlHeld; }, 0);
  auto second = std::make_unique<DeviceDecoder>(seat, nullptr, 0);
  frame(*second, 1, {key(KEY_LEFTALT, 1), key(KEY_X, 1), key(BTN_LEFT, 1)});
  EXPECT_EQ(take(), (Events{"down 12 56 alt ctrl @1", "down 58 45 alt ctrl @1", "press left 10,20 @1"}));
  second->release(7, out);
  EXPECT_EQ(take(), (Events{"up 58 45 alt ctrl @7", "up 12 56 alt ctrl @7", "release left 10,20 @7"}));
  frame(first, 8, {key(KEY_RIGHTCTRL, 0)});
  EXPECT_EQ(take(), (Events{"up 11 97 ctrl ext @8"}));
  // A device dropped while a modifier is held no longer holds it.
  frame(*second, 9, {key(KEY_LEFTALT, 1)});
  second.reset();
  frame(first, 10, {key(KEY_X, 1)});
  EXPECT_EQ(take(), (Events{"down 12 56 alt @9", "down 58 45 @10"}));
}

// A record's time, in ms and modulo 2^32 like tickCount(), plus the offset
// to that clock; a key the layout has no virtual key for keeps its code.
TEST_F(EvdevDecoderTest, TimesAreOnTheTickClockAndUnknownKeysKeepTheirCode) {
  layout = nullptr;
  InputSeat seat(setup());
  DeviceDecoder keyboard(seat, nullptr, 0xFFFFFF00u);
  input_event press = key(KEY_A, 1);
  press.input_event_sec = 5'000'000;  // 5e9 ms: past 2^32
  press.input_event_usec = 999'999;
  keyboard.feed(press, out);
  input_event report = record(EV_SYN, SYN_REPORT, 0);
  report.input_event_sec = press.input_event_sec;
  keyboard.feed(report, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].time, static_cast<std::uint32_t>(5'000'000'999ull) + 0xFFFFFF00u);
  EXPECT_EQ(out[0].vk, 0);
  EXPECT_EQ(out[0].evdevCode, KEY_A);
}

// Records no recording needs, and codes no X keycode carries, decode to nothing.
TEST_F(EvdevDecoderTest, RecordsOutsideRecordingDecodeToNothing) {
  InputSeat seat(setup());
  DeviceDecoder device(seat, nullptr, 0);
  frame(device, 1,
        {key(KEY_MICMUTE, 1), key(KEY_OK, 1), key(KEY_RESERVED, 1), key(BTN_TOOL_FINGER, 1),
         key(BTN_EXTRA, 1), record(EV_ABS, ABS_PRESSURE, 30), record(EV_ABS, ABS_MT_SLOT, 1),
         record(EV_LED, LED_NUML, 1), record(EV_MSC, MSC_TIMESTAMP, 4), record(EV_SW, SW_LID, 1),
         rel(REL_X, 0), record(EV_SYN, SYN_MT_REPORT, 0)});
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(reads, 0);
}

// Whatever records come, in any order and with any values: a release only
// follows its press (or a key held when reading began), and a device that
// goes leaves nothing held, not even a modifier of the seat.
TEST_F(EvdevDecoderTest, AnyRecordsKeepPressesAndReleasesPaired) {
  std::mt19937 random(33);
  const std::uint16_t types[] = {EV_SYN, EV_KEY, EV_REL, EV_ABS, EV_MSC};
  const std::uint16_t codes[] = {SYN_REPORT,       SYN_DROPPED, KEY_A,      KEY_LEFTCTRL,
                                 KEY_RIGHTALT,     BTN_LEFT,    BTN_MIDDLE, REL_WHEEL,
                                 REL_WHEEL_HI_RES, REL_X,       ABS_X,      0x2ff};
  const std::int32_t values[] = {0, 1, 2, -1, 119, 120, -121, INT32_MAX, INT32_MIN};
  for (int device = 0; device < 20; ++device) {
    InputSeat seat(setup(static_cast<std::uint32_t>(random() % 100)));
    const bool heldKnown = device % 2;
    std::set<std::pair<int, int>> held;  // (key or not, code or button)
    const auto heldKeys = [&]() -> std::optional<KeyBits> {
      if (!heldKnown) return std::nullopt;
      KeyBits bits;
      bits.set(KEY_LEFTCTRL, random() % 2 == 1).set(BTN_LEFT, random() % 2 == 1);
      return bits;
    };
    std::optional<KeyBits> initial = heldKeys();
    bool started = false;
    DeviceDecoder decoder(
        seat, [&] { return started ? heldKeys() : initial; }, static_cast<std::uint32_t>(random()));
    started = true;
    if (initial && initial->test(KEY_LEFTCTRL)) held.insert({1, KEY_LEFTCTRL});
    if (initial && initial->test(BTN_LEFT)) held.insert({0, static_cast<int>(MouseButton::Left)});
    for (int i = 0; i < 5000; ++i) {
      input_event r{};
      r.type = types[random() % std::size(types)];
      r.code = codes[random() % std::size(codes)];
      r.value = values[random() % std::size(values)];
      decoder.feed(r, out);
      seat.tick(static_cast<std::uint32_t>(random()), out);
    }
    decoder.release(0, out);
    for (const InputEvent& e : out) {
      const bool keyEvent = e.kind == InputKind::KeyDown || e.kind == InputKind::KeyUp;
      if (!keyEvent && e.kind != InputKind::ButtonDown && e.kind != InputKind::ButtonUp) continue;
      const std::pair<int, int> what{keyEvent, keyEvent ? e.evdevCode : static_cast<int>(e.button)};
      const bool down = e.kind == InputKind::KeyDown || e.kind == InputKind::ButtonDown;
      EXPECT_EQ(held.count(what), down ? 0u : 1u) << text(e);
      if (down)
        held.insert(what);
      else
        held.erase(what);
    }
    EXPECT_TRUE(held.empty());
    out.clear();
    DeviceDecoder other(seat, nullptr, 0);
    frame(other, 1, {key(KEY_B, 1)});
    EXPECT_EQ(take(), (Events{"down 42 48 @1"}));
  }
}

}  // namespace
}  // namespace mv::evdev
