// Recording and injection on a real X server: events made by xdotool (an
// independent client) are recorded, in the record hook's EVENTMSG form, with
// server-exact gaps, and injected events are what a client observes next.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "macro/event_codec.h"
#include "macro/event_steps.h"
#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "x11_desktop_fixture.h"
#include "x_client.h"

namespace mv {
namespace {

using testing::XClient;
using testing::XServer;

class X11RecordTest : public testing::X11DesktopFixture {
 protected:
  void SetUp() override {
    X11DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    client_ = std::make_unique<XClient>(server_->displayName(),
                                        testing::XClientOptions{.width = 300, .height = 200});
    ASSERT_TRUE(client_->waitMapped());
    desktop_->activateWindow(client_->id());
  }
  bool startRecording() {
    return !desktop_->startRecordHook([this](const InputEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(encodeEvent(e));
    });
  }
  // Everything recorded but motion, which xdotool may add on its own.
  std::vector<EVENTMSG> recorded(bool withMoves = false) {
    std::lock_guard lock(mutex_);
    std::vector<EVENTMSG> out;
    for (const EVENTMSG& e : events_)
      if (withMoves || e.message != WM_MOUSEMOVE) out.push_back(e);
    return out;
  }

  std::unique_ptr<XClient> client_;
  std::mutex mutex_;
  std::vector<EVENTMSG> events_;
};

std::string describe(const EVENTMSG& e) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "0x%x %u,0x%x t=%u hwnd=0x%x", e.message, e.paramL, e.paramH, e.time,
                e.hwnd);
  return buf;
}

TEST_F(X11RecordTest, RecordsAnotherClientsInputWithServerTimes) {
  ASSERT_TRUE(startRecording());
  std::uint32_t before = desktop_->tickCount();
  ASSERT_EQ(
      server_->run("xdotool mousemove 5 5 sleep 0.3 mousemove 10 20 sleep 0.2 click 1 key a click 4 click 5 "
                   "click 3 key alt+x key Up"),
      0);
  std::uint32_t after = desktop_->tickCount();
  desktop_->sleep(50);
  desktop_->stopRecordHook();

  auto all = recorded(true);
  auto moveTo = [&](std::uint32_t x, std::uint32_t y) {
    for (const EVENTMSG& e : all)
      if (e.message == WM_MOUSEMOVE && e.paramL == x && e.paramH == y) return e;
    ADD_FAILURE() << "no move to " << x << "," << y;
    return EVENTMSG{};
  };
  const EVENTMSG first = moveTo(5, 5), second = moveTo(10, 20);
  EXPECT_EQ(second.hwnd, static_cast<std::uint32_t>(client_->id()));
  const std::uint32_t hwnd = static_cast<std::uint32_t>(client_->id());
  const std::uint32_t wheelUp = 20u | (120u << 16), wheelDown = 20u | (0xFF88u << 16);
  const std::uint32_t a = 'A' | (30u << 8), alt = 0x12 | (56u << 8), x = 'X' | (45u << 8),
                      up = 0x26 | (103u << 8);
  const std::vector<EVENTMSG> expected = {
      {WM_LBUTTONDOWN, 10, 20, 0, hwnd},
      {WM_LBUTTONUP, 10, 20, 0, hwnd},
      {WM_KEYDOWN, a, 1, 0, 0},
      {WM_KEYUP, a, 1, 0, 0},
      {WM_MOUSEWHEEL, 10, wheelUp, 0, hwnd},
      {WM_MOUSEWHEEL, 10, wheelDown, 0, hwnd},
      {WM_RBUTTONDOWN, 10, 20, 0, hwnd},
      {WM_RBUTTONUP, 10, 20, 0, hwnd},
      {WM_SYSKEYDOWN, alt, 1, 0, 0},
      {WM_SYSKEYDOWN, x, 1, 0, 0},
      {WM_SYSKEYUP, alt, 1, 0, 0},
      {WM_KEYUP, x, 1, 0, 0},
      {WM_KEYDOWN, up, 0x8001, 0, 0},
      {WM_KEYUP, up, 0x8001, 0, 0},
  };
  auto got = recorded();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(describe(got[i]));
    EXPECT_EQ(got[i].message, expected[i].message);
    EXPECT_EQ(got[i].paramL, expected[i].paramL);
    EXPECT_EQ(got[i].paramH, expected[i].paramH);
    if (expected[i].hwnd) {
      EXPECT_EQ(got[i].hwnd, expected[i].hwnd);
    }
  }
  for (const EVENTMSG& e : got) {
    if (e.message == WM_KEYDOWN || e.message == WM_SYSKEYDOWN) {
      EXPECT_EQ(e.hwnd, hwnd) << "the focus window";
    }
  }

  // Times are the server's: gaps match what the client saw to the millisecond,
  // and lie on tickCount's clock.
  auto gap = [](const EVENTMSG& from, const EVENTMSG& to) { return static_cast<int>(to.time - from.time); };
  auto seen = client_->waitForButtons(8);
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(gap(got[0], got[6]), static_cast<int>(seen[6].time - seen[0].time));
  EXPECT_LE(first.time - before, after - before);
  // How long xdotool slept is its own affair; the server's times only keep
  // the order it sent its events in.
  EXPECT_GT(gap(first, second), 0);
  EXPECT_GT(gap(second, got[0]), 0);
}

TEST_F(X11RecordTest, CallbackMayReadTheScreenAndKeys) {
  int reads = 0;
  ASSERT_FALSE(desktop_->startRecordHook([&](const InputEvent& e) {
    if (e.kind != InputKind::MouseMove) return;
    EXPECT_NE(desktop_->getPixel(e.point.x, e.point.y), kInvalidColor);
    EXPECT_EQ(desktop_->snapshot(e.point.x - 19, e.point.y - 19, 39, 39).width(), 39);
    EXPECT_FALSE(desktop_->isKeyDown(VK_PAUSE));
    desktop_->tickCount();
    ++reads;
  }));
  for (int i = 0; i < 20; ++i) desktop_->setCursorPos(50 + i, 60);
  desktop_->sleep(100);
  desktop_->stopRecordHook();
  EXPECT_GE(reads, 20);
}

int countEntries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST_F(X11RecordTest, RestartsCleanly) {
  desktop_->stopRecordHook();  // safe when not started
  const int fds = countEntries("/proc/self/fd"), threads = countEntries("/proc/self/task");
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(startRecording());
    desktop_->setCursorPos(5 + i, 5);
    desktop_->sleep(20);
    desktop_->stopRecordHook();
  }
  EXPECT_EQ(recorded(true).size(), 5u) << "one move per run, none after a stop";
  ASSERT_TRUE(startRecording());
  ASSERT_TRUE(startRecording()) << "a second start replaces the first";
  desktop_->stopRecordHook();
  EXPECT_EQ(countEntries("/proc/self/fd"), fds);
  EXPECT_EQ(countEntries("/proc/self/task"), threads);
}

TEST_F(X11RecordTest, InjectedEventsAreWhatClientsObserve) {
  const std::uint32_t q = 'Q' | (16u << 8);  // keycode 24
  const EVENTMSG events[] = {
      {WM_MOUSEMOVE, 30, 40, 0, 0},  {WM_LBUTTONDOWN, 50, 60, 0, 0},
      {WM_LBUTTONUP, 51, 61, 0, 0},  {WM_RBUTTONDOWN, 70, 80, 0, 0},
      {WM_RBUTTONUP, 70, 80, 0, 0},  {WM_MBUTTONDOWN, 90, 100, 0, 0},
      {WM_MBUTTONUP, 90, 100, 0, 0}, {WM_MOUSEWHEEL, 5, 6u | (0xFF88u << 16), 0, 0},
      {WM_KEYDOWN, q, 1, 0, 0},      {WM_KEYUP, q, 1, 0, 0},
  };
  for (const EVENTMSG& e : events) desktop_->injectEvent(decodeEvent(e).value());
  EXPECT_EQ(desktop_->cursorPos(), (Point{5, 6}));
  auto buttons = client_->waitForButtons(8);
  ASSERT_EQ(buttons.size(), 8u);
  const testing::ReceivedButton want[] = {{1, true, 50, 60},  {1, false, 51, 61}, {3, true, 70, 80},
                                          {3, false, 70, 80}, {2, true, 90, 100}, {2, false, 90, 100},
                                          {5, true, 5, 6},    {5, false, 5, 6}};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(buttons[i].button, want[i].button);
    EXPECT_EQ(buttons[i].press, want[i].press);
    EXPECT_EQ(buttons[i].rootX, want[i].rootX);
    EXPECT_EQ(buttons[i].rootY, want[i].rootY);
  }
  EXPECT_EQ(client_->waitForText(1), "q");
  EXPECT_EQ(client_->keycodesPressed(), std::vector<unsigned>{24});
}

// A message line's scan field is the key's evdev code, as recordings write
// it: KEY_A (30) types "a", and KEY_UP (103) with paramH's extended bit
// presses the arrow key.
TEST_F(X11RecordTest, AMessageLinePlaysTheKeyItsScanFieldNames) {
  for (const char* line : {"message(0, 256, 7745, 1, 300)", "message(0, 257, 7745, 1, 350)",
                           "message(0, 256, 26406, 32769, 400)", "message(0, 257, 26406, 32769, 450)"}) {
    const std::vector<EVENTMSG> events = eventsOfLine(line);
    ASSERT_EQ(events.size(), 1u);
    desktop_->injectEvent(decodeEvent(events[0]).value());
  }
  EXPECT_EQ(client_->waitForText(1), "a");
  client_->waitForKeysyms(2);  // the arrow types no text
  EXPECT_EQ(client_->keycodesPressed(), (std::vector<unsigned>{38, 111}));
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// Pause and Break stop a run only when the user presses them: presses this
// desktop sends itself, typed or played back, never count. The key is
// watched whether a recording runs or not.
TEST_F(X11RecordTest, TheStopKeyIsTheUsersPauseOnlyRecordingOrNot) {
  std::atomic<int> stops{0};
  auto waitForStops = [&](int n) {
    for (int i = 0; i < 100 && stops < n; ++i) desktop_->sleep(20);
    desktop_->sleep(100);
  };
  ASSERT_FALSE(desktop_->watchStopKey([&] { ++stops; }));
  ASSERT_EQ(server_->run("xdotool key Pause"), 0);
  waitForStops(1);
  EXPECT_EQ(stops, 1) << "watched before any recording";

  ASSERT_TRUE(startRecording());
  desktop_->keyEvent(VK_PAUSE, 0, 0);
  desktop_->keyEvent(VK_PAUSE, 0, KEYEVENTF_KEYUP);
  const std::uint32_t pause = VK_PAUSE | (std::uint32_t{desktop_->mapVirtualKey(VK_PAUSE)} << 8);
  desktop_->injectEvent(decodeEvent({WM_KEYDOWN, pause, 1, 0, 0}).value());
  desktop_->injectEvent(decodeEvent({WM_KEYUP, pause, 1, 0, 0}).value());
  ASSERT_EQ(server_->run("xdotool key Pause"), 0);
  waitForStops(2);
  EXPECT_EQ(stops, 2) << "while recording, the user's press only";

  desktop_->stopRecordHook();
  ASSERT_EQ(server_->run("xdotool key Pause"), 0);
  waitForStops(3);
  EXPECT_EQ(stops, 3) << "still watched once the recording ended";
  desktop_->watchStopKey(nullptr);
}

}  // namespace
}  // namespace mv
