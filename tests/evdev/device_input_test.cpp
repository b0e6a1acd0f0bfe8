// The one reader a Wayland desktop's recording and its Pause and Insert
// watches share, on a scripted device: each gets its own, the cursor is
// read only while a recording keeps moves, nothing runs once it is
// replaced, the reader stops when nothing wants it, and a user who may not
// read the devices is told how to allow it.
#include "platform/evdev/device_input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "evdev/scripted_devices.h"
#include "platform/xkb_layout.h"

namespace mv::evdev {
namespace {

using mv::testing::ScriptedDevices;
using testing::Received;

InputEvent keyOf(std::uint8_t vk) {
  InputEvent e;
  e.vk = vk;
  return e;
}

class DeviceInputTest : public ::testing::Test {
 protected:
  DeviceInputTest()
      : input([layout = XkbLayout::named("us")] { return layout; },
              [this]() -> std::optional<Point> {
                ++cursorReads;
                return cursor.load();
              }) {
    input.use(devices.devices());
  }
  bool hasKind(const std::vector<InputEvent>& events, InputKind kind) {
    return std::any_of(events.begin(), events.end(), [kind](const InputEvent& e) { return e.kind == kind; });
  }

  ScriptedDevices devices;
  std::atomic<Point> cursor{Point{10, 20}};
  std::atomic<int> cursorReads = 0;
  DeviceInput input;
};

TEST_F(DeviceInputTest, TheRecordingAndBothKeysShareOneReader) {
  Received recorded, keys;
  EXPECT_TRUE(input.readable());
  ASSERT_FALSE(input.startRecording([&](const InputEvent& e) { recorded.event(e); }));
  ASSERT_FALSE(input.watchStopKey([&] { keys.event(keyOf(VK_PAUSE)); }));
  ASSERT_FALSE(input.watchCaptureKey([&] { keys.event(keyOf(VK_INSERT)); }));
  devices.tap(KEY_A);
  devices.key(KEY_PAUSE, true);
  // Pause is down as the recording sees it, as its hook asks.
  recorded.eventsUntil([](const std::vector<InputEvent>& e) { return e.size() == 3; });
  EXPECT_TRUE(input.keyDownAsRead(VK_PAUSE));
  devices.key(KEY_PAUSE, false);
  devices.tap(KEY_INSERT);
  const std::vector<InputEvent> events = recorded.events(6);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].vk, 'A');
  EXPECT_EQ(events[0].evdevCode, KEY_A);
  EXPECT_FALSE(input.keyDownAsRead(VK_PAUSE));
  const std::vector<InputEvent> watched = keys.events(2);
  ASSERT_EQ(watched.size(), 2u);
  EXPECT_EQ(watched[0].vk, VK_PAUSE);
  EXPECT_EQ(watched[1].vk, VK_INSERT);
}

// Reading the cursor costs the compositor a round trip: none unless a
// recording keeps moves.
TEST_F(DeviceInputTest, TheCursorIsReadOnlyWhileMovesAreKept) {
  Received recorded;
  ASSERT_FALSE(input.startRecording([&](const InputEvent& e) { recorded.event(e); }));
  devices.motion(3, 0);
  devices.frame({{{}, EV_KEY, BTN_LEFT, 1}});
  devices.tap(KEY_B);
  recorded.events(3);
  EXPECT_EQ(cursorReads, 0);

  input.recordMoves(true);
  cursor = Point{300, 200};
  devices.motion(3, 0);
  devices.frame({{{}, EV_KEY, BTN_LEFT, 0}});
  const std::vector<InputEvent> events = recorded.eventsUntil(
      [](const std::vector<InputEvent>& e) { return !e.empty() && e.back().kind == InputKind::ButtonUp; });
  EXPECT_GT(cursorReads, 0);
  EXPECT_TRUE(hasKind(events, InputKind::MouseMove));
  EXPECT_EQ(events.back().point, (Point{300, 200}));
}

// Once a handler is replaced or gone it never runs again; the reader runs
// while anything is watched, and starts again when something is.
TEST_F(DeviceInputTest, StoppedHandlersNeverRunAndTheReaderStopsWhenUnwanted) {
  std::atomic<int> afterStop = 0;
  Received first;
  ASSERT_FALSE(input.startRecording([&](const InputEvent& e) { first.event(e); }));
  ASSERT_FALSE(input.watchStopKey([] {}));
  devices.tap(KEY_C);
  first.events(2);
  input.stopRecording();
  EXPECT_TRUE(input.reading());  // the stop key is still watched
  input.watchStopKey(nullptr);
  EXPECT_FALSE(input.reading());
  devices.tap(KEY_D);  // read by no one

  Received second;
  ASSERT_FALSE(input.startRecording([&](const InputEvent& e) {
    second.event(e);
    if (e.evdevCode == KEY_E) ++afterStop;
  }));
  EXPECT_TRUE(input.reading());
  devices.tap(KEY_F);
  EXPECT_EQ(second.events(4).size(), 4u);  // KEY_D's, left in the device, and KEY_F's
  input.stopRecording();
  devices.tap(KEY_E);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(afterStop, 0);
  EXPECT_FALSE(input.reading());
}

TEST_F(DeviceInputTest, WithoutDevicesToReadEveryWatchIsRefusedInWordsThatSayWhy) {
  struct Case {
    const char* name;
    OpenedDevice::Outcome outcome;
    std::string reason;
  };
  const Case cases[] = {{"denied", OpenedDevice::Outcome::Denied, inputAccessDenied().reason},
                        {"none", OpenedDevice::Outcome::Other, noInputDevices().reason}};
  for (const Case& c : cases) {
    InputDevices none = devices.devices();
    none.open = [outcome = c.outcome](const std::string&) { return OpenedDevice{outcome, {}}; };
    input.use(none);
    EXPECT_FALSE(input.readable()) << c.name;
    for (const Refusal& refused : {input.startRecording([](const InputEvent&) {}), input.watchStopKey([] {}),
                                   input.watchCaptureKey([] {})}) {
      ASSERT_TRUE(refused) << c.name;
      EXPECT_EQ(refused->reason, c.reason) << c.name;
    }
    EXPECT_FALSE(input.reading()) << c.name;
  }
  EXPECT_NE(inputAccessDenied().reason.find("sudo usermod -aG input $USER"), std::string::npos);
}

// Watches come and go from two threads while a device keeps typing.
TEST_F(DeviceInputTest, WatchesChangeSafelyWhileEventsArrive) {
  std::atomic<bool> done = false;
  devices.dropWhenFull();
  std::thread typing([&] {
    while (!done) devices.tap(KEY_G);
  });
  std::thread keys([&] {
    for (int i = 0; i < 100; ++i) {
      input.watchStopKey([] {});
      input.watchCaptureKey(i % 2 ? std::function<void()>([] {}) : nullptr);
    }
    input.watchStopKey(nullptr);
    input.watchCaptureKey(nullptr);
  });
  std::atomic<int> seen = 0;
  for (int i = 0; i < 100; ++i) {
    input.startRecording([&](const InputEvent&) { ++seen; });
    input.recordMoves(i % 2 == 0);
    input.stopRecording();
  }
  keys.join();
  done = true;
  typing.join();
  EXPECT_FALSE(input.reading());
}

}  // namespace
}  // namespace mv::evdev
