// The report of a lost compositor: only the toolkit's own words for it end
// the program; a message that merely names the display does not.
#include "platform/wayland/display_loss.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace mv {
namespace {

TEST(WaylandDisplayLoss, OnlyTheToolkitsReportsOfALossMatch) {
  const struct {
    const char* message;
    bool loss;
  } cases[] = {
      {"Lost connection to Wayland compositor.", true},
      {"Error 32 (Broken pipe) dispatching to Wayland display.", true},
      {"Error reading events from display: Connection reset by peer", true},
      {"Error flushing display: Broken pipe", true},
      {"Error  (Broken pipe) dispatching to Wayland display.", false},
      {"Lost connection to Wayland compositor. Reconnecting", false},
      {"Cannot find a monitor for the Wayland display wayland-1", false},
      {"display scale changed", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDisplayLossReport(c.message), c.loss) << c.message;
}

// The log writer is the process's for good: each case runs in a child.
TEST(WaylandDisplayLossDeathTest, AWarningNamingTheDisplayGoesOnAndTheRealReportEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        exitOnLostWaylandDisplay("mv-no-such-display", 3, [] { std::fputs("last words\n", stderr); });
        g_log_structured("Gdk", G_LOG_LEVEL_WARNING, "MESSAGE", "No such output on the Wayland display %s",
                         "mv-no-such-display");
        std::fputs("went on\n", stderr);
        g_log_structured("Gdk", G_LOG_LEVEL_MESSAGE, "MESSAGE", "Error reading events from display: %s",
                         "Broken pipe");
        std::fputs("still going\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(3),
      "went on\n(.|\n)*last words\nmacrovane: lost the connection to the Wayland display mv-no-such-display");
}

}  // namespace
}  // namespace mv
