// The real program on a Wayland desktop with no X server at all: a --run
// brings a GTK Wayland application to the front by its title and types
// into it, and a forced desktop that is not there is said plainly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/wlroots/wlroots_desktop.h"
#include "support/text_files.h"
#include "sway_server.h"

namespace mv::testing {
namespace {

TEST(WlrootsMacrovaneTest, ARunTypesIntoAWaylandApplication) {
  SwayServer sway;
  ASSERT_TRUE(sway.ok());
  const std::string base = sway.runtimeDir();
  const std::string typed = base + "-typed.txt", printed = base + "-printed.txt", script = base + "-run.txt";
  std::ofstream(script) << ":start\r\nsendkeys({APPACTIVATE gtk entry probe}Gr\xC3\xBC\xC3\x9F"
                           "e caf\xC3\xA9 \xE2\x82\xAC"
                           "5{ENTER})\r\n:end\r\n";
  const pid_t gtk = sway.spawn({GTK_ENTRY_PROBE}, {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"}, typed);
  std::string whyNot;
  auto desktop = openWlrootsDesktop(sway.socket().c_str(), whyNot);
  ASSERT_TRUE(desktop) << whyNot;
  for (int i = 0; i < 500 && !findWindow(*desktop, nullptr, "gtk entry probe"); ++i) desktop->sleep(10);
  ASSERT_NE(findWindow(*desktop, nullptr, "gtk entry probe"), 0u);

  const pid_t run = sway.spawn({MACROVANE, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"}, printed);
  EXPECT_EQ(waitForExit(run, 30000), 0);
  EXPECT_EQ(readFile(printed), "Finished\nclipboard=contains clipboard data\n");
  EXPECT_EQ(waitForExit(gtk, 10000), 0);
  EXPECT_EQ(readFile(typed),
            "Gr\xC3\xBC\xC3\x9F"
            "e caf\xC3\xA9 \xE2\x82\xAC"
            "5\n");
  endChild(gtk);
  for (const std::string& f : {typed, printed, script}) std::remove(f.c_str());
}

TEST(WlrootsMacrovaneTest, AForcedWaylandDesktopThatIsNotThereIsSaidPlainly) {
  SwayServer sway;
  ASSERT_TRUE(sway.ok());
  const std::string printed = sway.runtimeDir() + "-printed.txt", script = sway.runtimeDir() + "-run.txt";
  std::ofstream(script) << ":start\r\n:end\r\n";
  const pid_t run = sway.spawn({"sh", "-c",
                                std::string("WAYLAND_DISPLAY= '") + MACROVANE +
                                    "' --desktop wlroots --run '" + script + "' 2>&1; echo \"rc=$?\""},
                               {}, printed);
  EXPECT_EQ(waitForExit(run, 30000), 0);
  EXPECT_EQ(readFile(printed), "macrovane: no Wayland display: WAYLAND_DISPLAY is not set\nrc=2\n");
  for (const std::string& f : {printed, script}) std::remove(f.c_str());
}

}  // namespace
}  // namespace mv::testing
