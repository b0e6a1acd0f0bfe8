// The real program under a headless GNOME Shell, as a user of GNOME meets
// it: its window whole and above the others, {APPACTIVATE} between two GTK
// applications and a --run giving the focus back, through Macrovane's
// extension; and what it says where the extension is off.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "gnome_server.h"
#include "support/text_files.h"
#include "sway_server.h"

namespace mv::testing {
namespace {

// What `evaluate` gives once it equals `expected`, or the last it gave
// within `ms`.
std::string evaluateUntil(const GnomeServer& shell, const std::string& expression,
                          const std::string& expected, int ms = 20000) {
  std::string seen;
  for (int waited = 0; waited < ms; waited += 50) {
    seen = shell.evaluate(expression);
    if (seen == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return seen;
}

// The frame and above-ness of every window titled `title` (the shell
// answers in JSON).
std::string framesOf(const std::string& title) {
  return "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() === '" + title +
         "').map(w => { const r = w.get_frame_rect(); return [r.width, r.height, w.is_above()]; })";
}

std::string focusedTitle() {
  return "global.display.focus_window ? global.display.focus_window.get_title() : ''";
}

pid_t startProbe(const GnomeServer& shell, const std::string& title, const std::string& typed) {
  const std::string ready = shell.runtimeDir() + "/" + title + "-ready";
  const pid_t probe = shell.spawn(
      {GTK_ENTRY_PROBE},
      {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1", "PROBE_READY_FILE=" + ready, "PROBE_TITLE=" + title}, typed);
  EXPECT_TRUE(waitForFile(ready, 10000)) << title;
  EXPECT_EQ(evaluateUntil(shell, focusedTitle(), "\"" + title + "\""), "\"" + title + "\"");
  return probe;
}

TEST(GnomeShellTest, TheWindowIsWhollyShownAndStaysAboveTheApplicationInFront) {
  GnomeServer shell("us", "1280x720", GnomeShell::WithMacrovane);
  ASSERT_TRUE(shell.ok()) << "headless GNOME Shell did not start";
  const std::string errors = shell.runtimeDir() + "/errors.txt";
  const pid_t macrovane = shell.spawn({MACROVANE}, {"NO_AT_BRIDGE=1"}, "", errors);
  EXPECT_EQ(evaluateUntil(shell, framesOf("Macrovane"), "[[710,330,true]]"), "[[710,330,true]]");

  const pid_t probe = startProbe(shell, "in front", shell.runtimeDir() + "/typed.txt");
  EXPECT_EQ(shell.evaluate(framesOf("Macrovane")), "[[710,330,true]]");
  EXPECT_EQ(readFile(errors), "");
  endChild(probe);
  endChild(macrovane);
}

TEST(GnomeShellTest, ARunTypesIntoTheApplicationInFrontAndAppActivateSwitchesWindows) {
  GnomeServer shell("us", "1280x720", GnomeShell::WithMacrovane);
  ASSERT_TRUE(shell.ok()) << "headless GNOME Shell did not start";
  const std::string base = shell.runtimeDir();
  const pid_t first = startProbe(shell, "first", base + "/first.txt");
  const pid_t second = startProbe(shell, "second", base + "/second.txt");
  std::ofstream(base + "/run.txt") << ":start\r\nsendkeys(front)\r\n"
                                      "sendkeys({APPACTIVATE first}one{ENTER})\r\n"
                                      "sendkeys({APPACTIVATE second}{ENTER})\r\n:end\r\n";
  const pid_t run = shell.spawn({MACROVANE, "--run", base + "/run.txt", "--batch"}, {"NO_AT_BRIDGE=1"},
                                base + "/printed.txt", base + "/errors.txt");
  EXPECT_EQ(waitForExit(run, 30000), 0) << readFile(base + "/errors.txt");
  EXPECT_EQ(readFile(base + "/printed.txt").rfind("Finished\n", 0), 0u) << readFile(base + "/printed.txt");
  EXPECT_EQ(waitForExit(first, 10000), 0);
  EXPECT_EQ(waitForExit(second, 10000), 0);
  EXPECT_EQ(readFile(base + "/first.txt"), "one\n");
  EXPECT_EQ(readFile(base + "/second.txt"), "front\n");
  EXPECT_EQ(readFile(base + "/errors.txt"), "");
  endChild(first);
  endChild(second);
}

TEST(GnomeShellTest, WithoutTheExtensionTheProgramSaysHowToTurnItOn) {
  GnomeServer shell("us", "1280x720", GnomeShell::Bare);
  ASSERT_TRUE(shell.ok()) << "headless GNOME Shell did not start";
  const std::string base = shell.runtimeDir();
  const pid_t probe = startProbe(shell, "in front", base + "/typed.txt");
  std::ofstream(base + "/run.txt") << ":start\r\nsendkeys(typed{ENTER})\r\n:end\r\n";
  const pid_t run = shell.spawn({MACROVANE, "--run", base + "/run.txt", "--batch"}, {"NO_AT_BRIDGE=1"},
                                base + "/printed.txt", base + "/errors.txt");
  EXPECT_EQ(waitForExit(run, 30000), 0) << readFile(base + "/errors.txt");
  EXPECT_EQ(waitForExit(probe, 10000), 0);
  EXPECT_EQ(readFile(base + "/typed.txt"), "typed\n");
  EXPECT_EQ(
      readFile(base + "/errors.txt"),
      "macrovane: Macrovane's GNOME Shell extension is not on, so {APPACTIVATE} changes nothing and a run "
      "cannot give the focus back: turn it on with \"gnome-extensions enable macrovane@macrovane.github.io\" "
      "(once newly installed, after logging in again)\n");
  endChild(probe);
}

}  // namespace
}  // namespace mv::testing
