// The worst lock-on search (a 100 x 100 picture that is not on the screen)
// on a 1920 x 1080 screen, capture included: on an X server, a headless
// sway, a headless KWin, a headless mutter and a headless GNOME Shell, as the
// command does it, from one snapshot, one step a tick as a script runs it
// (the pause between is not timed), also right after a motion of ours; and
// on X as one GetPixel request per point read would, side by side.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "commands/command_table.h"
#include "gnome_server.h"
#include "interpreter/interpreter.h"
#include "interpreter/vector_controls.h"
#include "kde_server.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/kde/kde_desktop.h"
#include "platform/wlroots/wlroots_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "sway_server.h"

namespace {

struct Fixture {
  mv::testing::XServer server{{1920, 1080, 24, false}};
  std::unique_ptr<mv::Desktop> desktop;
  Fixture() {
    XInitThreads();
    if (server.ok()) desktop = mv::openX11Desktop(server.displayName().c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

struct WaylandFixture {
  mv::testing::SwayServer sway;
  std::unique_ptr<mv::Desktop> desktop;
  WaylandFixture() {
    std::string whyNot;
    if (sway.ok() && sway.command("output HEADLESS-1 resolution 1920x1080") == 0)
      desktop = mv::openWlrootsDesktop(sway.socket().c_str(), whyNot);
  }
};

WaylandFixture& waylandFixture() {
  static WaylandFixture f;
  return f;
}

struct KdeFixture {
  mv::testing::KdeServer kwin{"us", {"/proc/self/exe"}, "1920x1080"};
  std::unique_ptr<mv::Desktop> desktop;
  KdeFixture() {
    std::string whyNot;
    if (!kwin.ok()) return;
    kwin.enter();
    desktop = mv::openKdeDesktop(nullptr, false, whyNot);
  }
};

KdeFixture& kdeFixture() {
  static KdeFixture f;
  return f;
}

// Bare mutter, or GNOME Shell with Macrovane's extension.
struct GnomeFixture {
  mv::testing::GnomeServer gnome;
  std::unique_ptr<mv::Desktop> desktop;
  explicit GnomeFixture(mv::testing::GnomeShell shell) : gnome("us", "1920x1080", shell) {
    std::string whyNot, withoutWindows;
    if (!gnome.ok()) return;
    gnome.enter();
    desktop = mv::openGnomeDesktop(nullptr, false, whyNot, withoutWindows);
  }
};

GnomeFixture& gnomeFixture() {
  static GnomeFixture f(mv::testing::GnomeShell::NoShell);
  return f;
}

GnomeFixture& gnomeShellFixture() {
  static GnomeFixture f(mv::testing::GnomeShell::WithMacrovane);
  return f;
}

// A 100 x 100 box of a colour the empty screen does not show, at (700, 400).
std::string absentPicture() {
  std::string text = "p,0,700,400,800,500c";
  for (int i = 0; i < 100 * 100; ++i) text += "1,2,3,";
  return text;
}

enum class Before { Nothing, OurMotion };

void lockonSearchBySnapshot(benchmark::State& state, mv::Desktop* desktop, Before before = Before::Nothing) {
  if (!desktop) return state.SkipWithError("no display server");
  if (desktop->screenWidth() != 1920) return state.SkipWithError("the screen is not 1920 wide");
  mv::ProgramState program;
  mv::VectorControls controls;
  mv::Interpreter interpreter(program, controls, *desktop, mv::commandTable());
  const std::string step = "lockon(" + absentPicture() + ")";
  int moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (before == Before::OurMotion) desktop->setCursorPos(10 + moves++ % 2, 10);
    state.ResumeTiming();
    controls.script.items = {step};
    controls.variables.items = {"p"};
    controls.script.selected = 0;
    program.run.running = true;
    interpreter.tick();
    if (controls.statusText != "Stoped at Step:0") return state.SkipWithError("the picture was found");
  }
}
void BM_LockonSearchBySnapshot(benchmark::State& state) {
  lockonSearchBySnapshot(state, fixture().desktop.get());
}
BENCHMARK(BM_LockonSearchBySnapshot)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LockonSearchBySnapshotWlroots(benchmark::State& state) {
  lockonSearchBySnapshot(state, waylandFixture().desktop.get());
}
BENCHMARK(BM_LockonSearchBySnapshotWlroots)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LockonSearchBySnapshotKde(benchmark::State& state) {
  lockonSearchBySnapshot(state, kdeFixture().desktop.get());
}
BENCHMARK(BM_LockonSearchBySnapshotKde)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LockonSearchBySnapshotGnome(benchmark::State& state) {
  lockonSearchBySnapshot(state, gnomeFixture().desktop.get());
}
BENCHMARK(BM_LockonSearchBySnapshotGnome)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LockonSearchBySnapshotGnomeShell(benchmark::State& state) {
  lockonSearchBySnapshot(state, gnomeShellFixture().desktop.get());
}
BENCHMARK(BM_LockonSearchBySnapshotGnomeShell)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LockonAfterOurMotionWlroots(benchmark::State& state) {
  lockonSearchBySnapshot(state, waylandFixture().desktop.get(), Before::OurMotion);
}
BENCHMARK(BM_LockonAfterOurMotionWlroots)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LockonAfterOurMotionGnome(benchmark::State& state) {
  lockonSearchBySnapshot(state, gnomeFixture().desktop.get(), Before::OurMotion);
}
BENCHMARK(BM_LockonAfterOurMotionGnome)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same positions in the same order, one request per pixel read; every
// position fails at its first pixel, as on a screen without the picture.
void BM_LockonSearchByGetPixel(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.desktop) return state.SkipWithError("no X server");
  const int x1 = 700, y1 = 400;
  long reads = 0;
  for (auto _ : state) {
    bool found = false;
    for (int step = 0; step < 500 && !found; ++step) {
      const int dy = step % 2 ? (step + 1) / 2 : -(step / 2);
      for (int dx = -250; dx < 250 && !found; ++dx) {
        ++reads;
        found = f.desktop->getPixel(x1 + dx, y1 + dy) == mv::makeRgb(1, 2, 3);
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["reads"] = static_cast<double>(reads);
}
BENCHMARK(BM_LockonSearchByGetPixel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
