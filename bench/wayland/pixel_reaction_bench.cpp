// How fast a pixel wait sees a colour change on a headless sway, a headless
// KWin, a headless mutter and a headless GNOME Shell, side by side, in
// display frames (60 Hz): the desktop alone (a client repaints, getPixel
// polls until it reads the new colour), and the real program (`macrovane --run`, a waitpixel step and the
// step after it typing a key into the client), from the repaint to the key. Prints medians and the 99th
// percentiles. usage: pixel_reaction_bench MACROVANE [runs] [desktop...], where
// the desktops (all when none is named) are sway, kwin, mutter and gnome-shell.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gnome_server.h"
#include "kde_server.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/kde/kde_desktop.h"
#include "platform/wlroots/wlroots_desktop.h"
#include "sway_server.h"
#include "test_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using mv::testing::ClientState;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr std::uint32_t kBlue = 0x2040A0, kRed = 0xFF0000;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  std::printf("%-44s median %6.1f ms (%4.1f frames)   p99 %6.1f ms (%4.1f frames)   n=%zu\n", what, median,
              median / kFrameMs, p99, p99 / kFrameMs, ms.size());
}

// One desktop's figures: `place` returns a point in the client's window,
// moving the window there where the desktop does not; `spawnRun` starts
// macrovane --run SCRIPT in the desktop's session.
bool measure(const char* name, mv::Desktop& desktop, const std::string& display, int runs,
             const std::string& script, const std::function<mv::Point()>& place,
             const std::function<pid_t()>& spawnRun) {
  mv::testing::TestClient client(display, "target", "mv.target", kBlue);
  client.waitFor([](const ClientState& s) { return s.mapped && s.sized && s.focused; });
  const auto [x, y] = place();
  if (x < 0) {
    std::fprintf(stderr, "%s: the client's window did not show\n", name);
    return false;
  }
  std::mt19937 random(7);
  const mv::COLORREF red = mv::makeRgb(255, 0, 0), blue = mv::makeRgb(0x20, 0x40, 0xA0);
  auto showBlue = [&] {
    client.repaint(kBlue);
    while (desktop.getPixel(x, y) != blue) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };

  std::vector<double> alone;
  for (int i = 0; i < runs * 2; ++i) {
    showBlue();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 17000));
    const auto changed = Clock::now();
    client.repaint(kRed);
    while (desktop.getPixel(x, y) != red) {
    }
    alone.push_back(msSince(changed));
  }

  std::ofstream(script) << ":start\r\nwaitpixel(" << x << "," << y << "c255,0,0)\r\nsendkeys(x)\r\n:end\r\n";
  std::vector<double> whole;
  for (int i = 0; i < runs; ++i) {
    showBlue();
    const std::size_t typed = client.state().text.size();
    const pid_t run = spawnRun();
    // Into the wait, at a random phase of its 100 ms tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500 + random() % 100));
    const auto changed = Clock::now();
    client.repaint(kRed);
    if (!client.waitFor([typed](const ClientState& s) { return s.text.size() > typed; }, 5000)) {
      std::fprintf(stderr, "%s: the step after the wait never typed\n", name);
      mv::testing::endChild(run);
      return false;
    }
    whole.push_back(msSince(changed));
    mv::testing::waitForExit(run, 5000);
    mv::testing::endChild(run);
  }
  std::remove(script.c_str());
  std::printf("%s\n", name);
  report("  getPixel sees the change (desktop alone)", alone);
  report("  next step acts (macrovane --run, 100 ms tick)", whole);
  std::fflush(stdout);
  return true;
}

// Left of the middle: the program's own window, when it tiles, takes the
// right half.
mv::Point leftOfMiddle() { return {100, 300}; }

// GNOME places a new window itself: a point inside it, away from its edges.
mv::Point insideTheBlueWindow(mv::Desktop& desktop) {
  const mv::COLORREF blue = mv::makeRgb(0x20, 0x40, 0xA0);
  const int width = desktop.screenWidth(), height = desktop.screenHeight();
  for (int tries = 0; tries < 200; ++tries) {
    const mv::ScreenSnapshot shot = desktop.snapshot(0, 0, width, height);
    for (int y = 0; y < height; y += 8)
      for (int x = 0; x < width; x += 8)
        if (shot.at(x, y) == blue && shot.at(x + 40, y + 40) == blue) return {x + 40, y + 40};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {-1, -1};
}

// Bare mutter, or GNOME Shell with Macrovane's extension.
bool measureGnome(const char* name, const std::string& macrovane, int runs, mv::testing::GnomeShell shell) {
  mv::testing::GnomeServer gnome("us", "1280x720", shell);
  std::string whyNot, withoutWindows;
  if (gnome.ok()) gnome.enter();
  auto desktop = gnome.ok() ? mv::openGnomeDesktop(nullptr, false, whyNot, withoutWindows) : nullptr;
  if (!desktop) {
    std::fprintf(stderr, "no headless %s: %s\n", name, whyNot.c_str());
    return false;
  }
  const std::string script = gnome.runtimeDir() + "/reaction.txt";
  return measure(
      name, *desktop, gnome.runtimeDir() + "/" + gnome.waylandDisplay(), runs, script,
      [&] {
        // Clear of the program's own window, which the shell centres.
        if (shell == mv::testing::GnomeShell::WithMacrovane)
          gnome.evaluate(
              "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() == 'target')"
              ".forEach(w => w.move_frame(true, 0, 0))");
        return insideTheBlueWindow(*desktop);
      },
      [&] {
        return gnome.spawn({macrovane, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"});
      });
}

bool measureSway(const std::string& macrovane, int runs) {
  mv::testing::SwayServer sway;
  std::string whyNot;
  auto desktop = sway.ok() ? mv::openWlrootsDesktop(sway.socket().c_str(), whyNot) : nullptr;
  if (!desktop) {
    std::fprintf(stderr, "no headless sway: %s\n", whyNot.c_str());
    return false;
  }
  const std::string script = sway.runtimeDir() + "-reaction.txt";
  return measure("sway", *desktop, sway.socket(), runs, script, leftOfMiddle, [&] {
    return sway.spawn({macrovane, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"});
  });
}

bool measureKwin(const std::string& macrovane, int runs) {
  mv::testing::KdeServer kwin("us", {"/proc/self/exe", macrovane});
  std::string whyNot;
  if (kwin.ok()) kwin.enter();
  auto desktop = kwin.ok() ? mv::openKdeDesktop(nullptr, false, whyNot) : nullptr;
  if (!desktop) {
    std::fprintf(stderr, "no headless KWin: %s\n", whyNot.c_str());
    return false;
  }
  const std::string script = kwin.runtimeDir() + "/reaction.txt";
  return measure(
      "kwin", *desktop, kwin.runtimeDir() + "/" + kwin.waylandDisplay(), runs, script,
      [&] {
        kwin.place("target", 0, 0, 600, 600);
        return leftOfMiddle();
      },
      [&] {
        return kwin.spawn({macrovane, "--desktop", "kde", "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"});
      });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: pixel_reaction_bench MACROVANE [runs] [sway|kwin|mutter|gnome-shell ...]\n", stderr);
    return 2;
  }
  const std::string macrovane = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  const std::vector<std::string> only(argv + std::min(argc, 3), argv + argc);
  auto wanted = [&](const std::string& name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  setenv("XKB_DEFAULT_LAYOUT", "us", 1);
  bool ok = true;
  if (wanted("sway")) ok = measureSway(macrovane, runs) && ok;
  if (wanted("kwin")) ok = measureKwin(macrovane, runs) && ok;
  if (wanted("mutter")) ok = measureGnome("mutter", macrovane, runs, mv::testing::GnomeShell::NoShell) && ok;
  if (wanted("gnome-shell"))
    ok = measureGnome("gnome-shell", macrovane, runs, mv::testing::GnomeShell::WithMacrovane) && ok;
  return ok ? 0 : 1;
}
