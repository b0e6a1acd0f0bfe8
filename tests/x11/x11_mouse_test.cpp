// Mouse on a real X server: the cursor moves and reads back, and clicks
// arrive at the set position with the right button.
#include <gtest/gtest.h>

#include <memory>

#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "x_client.h"

namespace mv {
namespace {

using testing::XClient;
using testing::XServer;

TEST(X11Mouse, CursorMovesAndButtonsArriveWhereItIs) {
  XServer server;
  ASSERT_TRUE(server.ok());
  auto desktop = openX11Desktop(server.displayName().c_str());
  ASSERT_TRUE(desktop);
  for (Point p : {Point{0, 0}, Point{10, 20}, Point{1023, 767}}) {
    desktop->setCursorPos(p.x, p.y);
    EXPECT_EQ(desktop->cursorPos(), p);
  }
  XClient client(server.displayName(), {.x = 50, .y = 60, .width = 300, .height = 200});
  ASSERT_TRUE(client.waitMapped());

  struct Click {
    std::uint32_t down, up;
    unsigned button;
    Point at;
  };
  const Click clicks[] = {{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 1, {100, 100}},
                          {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 3, {200, 150}},
                          {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 2, {51, 61}}};
  for (const Click& c : clicks) {
    desktop->setCursorPos(c.at.x, c.at.y);
    desktop->mouseEvent(c.down);
    desktop->mouseEvent(c.up);
  }
  auto buttons = client.waitForButtons(6);
  ASSERT_EQ(buttons.size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (std::size_t k = 0; k < 2; ++k) {
      const auto& b = buttons[i * 2 + k];
      EXPECT_EQ(b.button, clicks[i].button);
      EXPECT_EQ(b.press, k == 0);
      EXPECT_EQ(b.rootX, clicks[i].at.x);
      EXPECT_EQ(b.rootY, clicks[i].at.y);
    }
  }
}

}  // namespace
}  // namespace mv
