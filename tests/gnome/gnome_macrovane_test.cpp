// The real program on GNOME with no X server at all: a --run chooses the
// GNOME desktop by itself and types into a GTK Wayland application, saying
// once what it skipped and that APPACTIVATE changes nothing without GNOME
// Shell; a forced GNOME desktop that is not there is said plainly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "gnome_server.h"
#include "support/text_files.h"
#include "sway_server.h"

namespace mv::testing {
namespace {

TEST(GnomeMacrovaneTest, ARunTypesIntoAGtkApplicationAndNamesWhatItSkipped) {
  GnomeServer gnome;
  ASSERT_TRUE(gnome.ok());
  const std::string base = gnome.runtimeDir();
  const std::string typed = base + "/typed.txt", printed = base + "/printed.txt",
                    errors = base + "/errors.txt", script = base + "/run.txt", ready = base + "/probe-ready";
  // ü, ß, é and Ω have no key on the us layout; € is at a level of it.
  std::ofstream(script) << ":start\r\nsendkeys({APPACTIVATE gtk entry probe}Gr\xC3\xBC\xC3\x9F"
                           "e caf\xC3\xA9 \xCE\xA9\xC3\xBC \xE2\x82\xAC"
                           "5{ENTER})\r\n"
                           "sendkeys({APPACTIVATE gtk entry probe})\r\n:end\r\n";
  const pid_t gtk = gnome.spawn(
      {GTK_ENTRY_PROBE}, {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1", "PROBE_READY_FILE=" + ready}, typed);
  ASSERT_TRUE(waitForFile(ready, 10000));

  const pid_t run = gnome.spawn({MACROVANE, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"}, printed, errors);
  EXPECT_EQ(waitForExit(run, 30000), 0) << readFile(errors);
  EXPECT_EQ(readFile(printed).rfind("Finished\n", 0), 0u) << readFile(printed);
  EXPECT_EQ(waitForExit(gtk, 10000), 0);
  EXPECT_EQ(readFile(typed),
            "Gre caf  \xE2\x82\xAC"
            "5\n");
  EXPECT_EQ(
      readFile(errors),
      "macrovane: mutter runs here without GNOME Shell, so {APPACTIVATE} changes nothing and a run cannot "
      "give "
      "the focus back\n"
      "Warning: {APPACTIVATE gtk entry probe} changes nothing: this desktop shows no program its windows\n"
      "Warning: no key of the keyboard layout types these characters, so they were skipped: "
      "\xC3\xBC \xC3\x9F \xC3\xA9 \xCE\xA9\n");
  endChild(gtk);
}

TEST(GnomeMacrovaneTest, AForcedGnomeDesktopThatIsNotThereIsSaidPlainly) {
  GnomeServer gnome;
  ASSERT_TRUE(gnome.ok());
  const std::string printed = gnome.runtimeDir() + "/printed.txt", script = gnome.runtimeDir() + "/run.txt";
  std::ofstream(script) << ":start\r\n:end\r\n";
  const std::string program = std::string("'") + MACROVANE + "' --desktop gnome --run '" + script + "' 2>&1";
  // No Wayland display, then one whose session bus has no mutter.
  const pid_t run = gnome.spawn(
      {"sh", "-c",
       "WAYLAND_DISPLAY= " + program + "; echo \"rc=$?\"; DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent " +
           program + "; echo \"rc=$?\""},
      {}, printed);
  EXPECT_EQ(waitForExit(run, 30000), 0);
  EXPECT_EQ(readFile(printed),
            "macrovane: no Wayland display: WAYLAND_DISPLAY is not set\nrc=2\n"
            "macrovane: the session bus offers no org.gnome.Mutter.RemoteDesktop\nrc=2\n");
}

}  // namespace
}  // namespace mv::testing
