// The real program under a headless GNOME Shell, as a user of GNOME meets
// it: its window whole and above the others, {APPACTIVATE} between two GTK
// applications, a --run giving the focus back and typing text with every
// character, through Macrovane's extension; what it says where the extension is off; and a recording
// taking the pointer from the shell.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "evdev/scripted_devices.h"
#include "gnome_server.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/wayland/wayland_desktop.h"
#include "sendkeys/send_keys.h"
#include "support/text_files.h"
#include "sway_server.h"
#include "test_client.h"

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

// A desktop in the shell, with its windows, as the program opens one.
std::unique_ptr<Desktop> openShellDesktop(GnomeServer& shell) {
  shell.enter();
  std::string whyNot, withoutWindows;
  std::unique_ptr<Desktop> desktop = openGnomeDesktop(nullptr, false, whyNot, withoutWindows);
  EXPECT_TRUE(desktop) << whyNot;
  EXPECT_EQ(withoutWindows, "");
  return desktop;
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
                                      "sendkeys({APPACTIVATE first}one{LEFT}{LEFT}Grüße{END}!{ENTER})\r\n"
                                      "sendkeys({APPACTIVATE second}{ENTER})\r\n:end\r\n";
  const pid_t run = shell.spawn({MACROVANE, "--run", base + "/run.txt", "--batch"}, {"NO_AT_BRIDGE=1"},
                                base + "/printed.txt", base + "/errors.txt");
  EXPECT_EQ(waitForExit(run, 30000), 0) << readFile(base + "/errors.txt");
  EXPECT_EQ(readFile(base + "/printed.txt").rfind("Finished\n", 0), 0u) << readFile(base + "/printed.txt");
  EXPECT_EQ(waitForExit(first, 10000), 0);
  EXPECT_EQ(waitForExit(second, 10000), 0);
  // Text goes in as text, keys as keys, in order; ü and ß have no key on us.
  EXPECT_EQ(readFile(base + "/first.txt"), "oGrüßene!\n");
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

// An application without a text field gets keys: the shell takes text only
// where one has the focus.
TEST(GnomeShellTest, TextGoesAsKeysWhereNoTextFieldHasTheFocus) {
  GnomeServer shell("us", "1280x720", GnomeShell::WithMacrovane);
  ASSERT_TRUE(shell.ok()) << "headless GNOME Shell did not start";
  std::unique_ptr<Desktop> desktop = openShellDesktop(shell);
  ASSERT_TRUE(desktop);
  TestClient client(shell.runtimeDir() + "/" + shell.waylandDisplay(), "client", "mv.test", 0x204060);
  ASSERT_TRUE(client.waitFor([](const ClientState& s) { return s.mapped && s.focused; }));
  EXPECT_EQ(desktop->typeText(U"Hi"), 0u);
  CSendKeys keys(*desktop);
  ASSERT_TRUE(keys.SendKeys("Hi there, 42!", true));
  desktop->syncInput();
  EXPECT_TRUE(client.waitFor([](const ClientState& s) { return s.text == "Hi there, 42!"; }))
      << client.state().text;
}

// A recording reads where the user's pointer is from the shell, which
// follows another's motion at once (the screen cast reports it late): a
// second session moves the pointer, a scripted mouse clicks.
TEST(GnomeShellTest, ARecordingTakesTheUsersPointerFromTheShell) {
  GnomeServer shell("us", "1280x720", GnomeShell::WithMacrovane);
  ASSERT_TRUE(shell.ok()) << "headless GNOME Shell did not start";
  std::unique_ptr<Desktop> desktop = openShellDesktop(shell);
  std::unique_ptr<Desktop> user = openShellDesktop(shell);
  ASSERT_TRUE(desktop && user);
  ScriptedDevices devices;
  dynamic_cast<wayland::WaylandDesktop&>(*desktop).useInputDevices(devices.devices());
  Received received;
  ASSERT_FALSE(desktop->startRecordHook([&](const InputEvent& e) { received.event(e); }));
  desktop->recordMoves(true);
  std::vector<Point> clicked;
  for (const Point at : {Point{300, 200}, Point{640, 410}}) {
    user->setCursorPos(at.x, at.y);
    const std::string shown = "[" + std::to_string(at.x) + "," + std::to_string(at.y) + "]";
    ASSERT_EQ(evaluateUntil(shell, "global.get_pointer().slice(0, 2)", shown), shown);
    devices.frame({{{}, EV_KEY, BTN_LEFT, 1}});
    devices.frame({{{}, EV_KEY, BTN_LEFT, 0}});
    clicked.push_back(at);
    // The point is read as the click is: the user moves on only after it.
    received.eventsUntil([&](const std::vector<InputEvent>& events) {
      return std::count_if(events.begin(), events.end(), [](const InputEvent& e) {
               return e.kind == InputKind::ButtonUp;
             }) == static_cast<std::ptrdiff_t>(clicked.size());
    });
  }
  desktop->stopRecordHook();
  std::vector<Point> recorded;
  for (const InputEvent& e : received.events(0))
    if (e.kind == InputKind::ButtonDown) recorded.push_back(e.point);
  EXPECT_EQ(recorded, clicked);
}

}  // namespace
}  // namespace mv::testing
