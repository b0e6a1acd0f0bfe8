// A screen that RandR resizes while the desktop is open (xrandr -s on a
// resizable server): pixel reads, snapshots and the record hook's star
// follow the screen's current size, not the size it had at start-up.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "interpreter/program_state.h"
#include "macro/record_hook.h"
#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "x_client.h"

namespace mv {
namespace {

using testing::XClient;
using testing::XServer;
using testing::XServerOptions;

constexpr COLORREF kRed = makeRgb(255, 0, 0);
constexpr COLORREF kGreen = makeRgb(0, 255, 0);

class X11ResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<XServer>(XServerOptions{.width = 800, .height = 600, .resizable = true});
    ASSERT_TRUE(server_->ok());
    desktop_ = openX11Desktop(server_->displayName().c_str());
    ASSERT_TRUE(desktop_);
    ASSERT_EQ(desktop_->screenWidth(), 800);
  }
  // Resizes the screen and waits until the desktop reports the new size.
  void resize(int width, int height) {
    ASSERT_EQ(server_->run("xrandr -s " + std::to_string(width) + "x" + std::to_string(height)), 0);
    for (int i = 0; i < 100 && desktop_->screenWidth() != width; ++i) desktop_->sleep(20);
    ASSERT_EQ(desktop_->screenWidth(), width);
    ASSERT_EQ(desktop_->screenHeight(), height);
  }

  std::unique_ptr<XServer> server_;
  std::unique_ptr<Desktop> desktop_;
};

TEST_F(X11ResizeTest, ReadsFollowTheScreensCurrentSize) {
  // A window past the start-up size, shown once the screen grows.
  XClient client(server_->displayName(), {.x = 850, .y = 650, .width = 150, .height = 100});
  ASSERT_TRUE(client.ok());
  resize(1024, 768);
  ASSERT_TRUE(client.waitMapped());
  client.fill(0, 0, 150, 100, 0xFF0000);
  EXPECT_EQ(desktop_->getPixel(900, 700), kRed);
  EXPECT_EQ(desktop_->getPixel(1023, 767), makeRgb(0, 0, 0));
  ScreenSnapshot snap = desktop_->snapshot(880, 680, 40, 40);
  EXPECT_EQ(snap.at(881, 681), kRed);
  EXPECT_EQ(snap.at(919, 719), kRed);

  // Shrunk again: read at once, before the notice of the new size has come,
  // the points past it are off the screen, and nothing fails.
  ASSERT_EQ(server_->run("xrandr -s 800x600"), 0);
  EXPECT_EQ(desktop_->snapshot(880, 680, 40, 40).at(900, 700), kInvalidColor);
  EXPECT_EQ(desktop_->getPixel(900, 700), kInvalidColor);
  EXPECT_NE(desktop_->getPixel(799, 599), kInvalidColor);
  EXPECT_EQ(desktop_->screenWidth(), 800);
}

// The recorder's star around a free move past the start-up size reads the
// screen there, so a change near that move stores it.
TEST_F(X11ResizeTest, TheRecordersStarSeesChangesPastTheStartUpSize) {
  XClient client(server_->displayName(), {.x = 850, .y = 650, .width = 150, .height = 100});
  ASSERT_EQ(server_->run("xrandr -s 1024x768"), 0);
  ASSERT_TRUE(client.waitMapped());
  client.fill(0, 0, 150, 100, 0x00FF00);

  RecordingState recording;
  RecordHook hook(recording, *desktop_);
  ASSERT_TRUE(hook.SetHook());
  recording.start_time_recorder = desktop_->tickCount();
  recording.dropHeldMove = true;
  recording.recording = true;
  desktop_->setCursorPos(900, 700);  // a free move: held, its star read
  desktop_->sleep(300);
  client.fill(55, 35, 10, 10, 0xFF0000);  // around 905..915, 685..695: on the star's upper-right arm
  desktop_->setCursorPos(100, 100);       // the next free move compares the star
  std::optional<EVENTMSG> stored;
  for (int i = 0; i < 100 && !stored; ++i) {
    desktop_->sleep(20);
    stored = recording.eventsList.front();
  }
  hook.uninstall_record_hook();
  ASSERT_TRUE(stored) << "the change near 900,700 was not seen";
  EXPECT_EQ(stored->message, WM_MOUSEMOVE);
  EXPECT_EQ(stored->paramL, 900u);
  EXPECT_EQ(stored->paramH, 700u);
}

}  // namespace
}  // namespace mv
