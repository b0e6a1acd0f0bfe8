// The GNOME backend measured on private headless compositors: the real
// `macrovane --run --batch` typing 2,000 characters into a GTK Wayland entry
// under bare mutter and GNOME Shell beside the same under sway (wlroots
// backend), the reaction of a pixel read to a change on the screen, in
// display frames, and the worst lock-on search on a 1920 x 1080 monitor
// with the wait for a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "commands/command_table.h"
#include "gnome_server.h"
#include "interpreter/interpreter.h"
#include "interpreter/vector_controls.h"
#include "platform/gnome/gnome_desktop.h"
#include "sway_server.h"
#include "test_client.h"

namespace {

using namespace mv::testing;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 60;  // the virtual monitor's refresh

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Words of mixed case, digits and US punctuation, the same in every run.
std::string benchText(std::size_t length) {
  const std::string lower = "abcdefghijklmnopqrstuvwxyz", upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                    digits = "0123456789", punct = "!\"#$&'*,-./:;<=>?[\\]_`|";
  std::mt19937 rng(7);
  auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
  std::string text;
  while (text.size() < length) {
    for (int n = 2 + static_cast<int>(rng() % 6); n > 0; --n) text += pick(rng() % 4 ? lower : upper);
    if (rng() % 3 == 0) text += pick(digits);
    if (rng() % 2 == 0) text += pick(punct);
    text += ' ';
  }
  text.resize(length);
  return text;
}

// Characters typed wrong, left out or added, position by position.
int wrongCharacters(const std::string& expected, const std::string& got) {
  int wrong = static_cast<int>(std::max(expected.size(), got.size()) - std::min(expected.size(), got.size()));
  for (std::size_t i = 0; i < std::min(expected.size(), got.size()); ++i) wrong += expected[i] != got[i];
  return wrong;
}

bool waitForFile(const std::string& path, int ms) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// One whole run of the program: start to exit, and what the entry got.
template <typename Server>
void typeOnce(benchmark::State& state, const Server& server, const std::string& dir,
              const std::string& text) {
  const std::string typed = dir + "-typed.txt", script = dir + "-run.txt", ready = dir + "-ready";
  std::remove(ready.c_str());
  // Sway gives the program's own window the focus; GNOME gives it none.
  std::ofstream(script) << ":start\r\nsendkeys({APPACTIVATE gtk entry probe}" << text
                        << "{ENTER})\r\n:end\r\n";
  const pid_t gtk = server.spawn(
      {GTK_ENTRY_PROBE}, {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1", "PROBE_READY_FILE=" + ready}, typed);
  if (!waitForFile(ready, 10000)) return state.SkipWithError("the GTK entry did not appear");
  const auto start = Clock::now();
  const pid_t run = server.spawn({MACROVANE, "--run", script, "--batch"}, {"NO_AT_BRIDGE=1"});
  const int status = waitForExit(run, 120000);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  waitForExit(gtk, 5000);
  endChild(gtk);
  if (status != 0) return state.SkipWithError("macrovane failed");
  std::string got = readFile(typed);
  if (!got.empty() && got.back() == '\n') got.pop_back();
  state.SetIterationTime(seconds);
  state.counters["chars"] += static_cast<double>(text.size());
  state.counters["seconds"] += seconds;
  state.counters["wrong"] += wrongCharacters(text, got);
}

// Characters per second over all the runs, whole process.
void reportRate(benchmark::State& state) {
  const double seconds = state.counters["seconds"];
  state.counters["chars_per_s"] = seconds > 0 ? state.counters["chars"] / seconds : 0;
  state.counters.erase("chars");
  state.counters.erase("seconds");
}

void BM_TypingWholeProcessGnome(benchmark::State& state) {
  GnomeServer gnome;
  if (!gnome.ok()) return state.SkipWithError("no headless mutter");
  const std::string text = benchText(2000);
  for (auto _ : state) typeOnce(state, gnome, gnome.runtimeDir() + "/bench", text);
  reportRate(state);
}
BENCHMARK(BM_TypingWholeProcessGnome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Under GNOME Shell with Macrovane's extension: text goes in through the
// shell's input method.
void BM_TypingWholeProcessGnomeShell(benchmark::State& state) {
  GnomeServer shell("us", "1280x720", GnomeShell::WithMacrovane);
  if (!shell.ok()) return state.SkipWithError("no headless GNOME Shell");
  const std::string text = benchText(2000);
  for (auto _ : state) typeOnce(state, shell, shell.runtimeDir() + "/bench", text);
  reportRate(state);
}
BENCHMARK(BM_TypingWholeProcessGnomeShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TypingWholeProcessWlroots(benchmark::State& state) {
  SwayServer sway;
  if (!sway.ok()) return state.SkipWithError("no headless sway");
  const std::string text = benchText(2000);
  for (auto _ : state) typeOnce(state, sway, sway.runtimeDir(), text);
  reportRate(state);
}
BENCHMARK(BM_TypingWholeProcessWlroots)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1,
                          static_cast<std::size_t>(p * static_cast<double>(samples.size())))];
}

// From a window closing to the first read that no longer shows its colour.
void BM_PixelReactionGnome(benchmark::State& state) {
  GnomeServer gnome;
  if (!gnome.ok()) return state.SkipWithError("no headless mutter");
  gnome.enter();
  std::string whyNot, withoutWindows;
  auto desktop = mv::openGnomeDesktop(nullptr, false, whyNot, withoutWindows);
  if (!desktop) return state.SkipWithError(whyNot.c_str());
  const mv::COLORREF colour = mv::makeRgb(0x33, 0x66, 0xCC);
  const std::string socket = gnome.runtimeDir() + "/" + gnome.waylandDisplay();
  std::vector<double> frames;
  for (auto _ : state) {
    state.PauseTiming();
    TestClient client(socket, "pixel", "mv.bench", 0x3366CC);
    client.waitFor([](const ClientState& s) { return s.mapped; });
    mv::Point at{-1, -1};
    for (int i = 0; i < 400 && at.x < 0; ++i) {
      const mv::ScreenSnapshot shot = desktop->snapshot(0, 0, 1280, 720);
      for (int y = 0; y < 720 && at.x < 0; y += 8)
        for (int x = 0; x < 1280 && at.x < 0; x += 8)
          if (shot.at(x, y) == colour) at = {x + 40, y + 40};
    }
    if (at.x < 0) return state.SkipWithError("the window did not appear");
    state.ResumeTiming();
    const auto changed = Clock::now();
    client.closeWindow();
    while (desktop->getPixel(at.x, at.y) == colour && Clock::now() - changed < std::chrono::seconds(2)) {
    }
    frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - changed).count() / kFrameMs);
  }
  state.counters["median_frames"] = percentile(frames, 0.5);
  state.counters["p99_frames"] = percentile(frames, 0.99);
}
BENCHMARK(BM_PixelReactionGnome)->Unit(benchmark::kMillisecond)->Iterations(40);

// A 100 x 100 picture that is not on the screen, after a motion of ours, so
// that the search waits for the compositor's report of it.
void BM_LockonWorstCaseGnome1080p(benchmark::State& state) {
  GnomeServer gnome("us", "1920x1080");
  if (!gnome.ok()) return state.SkipWithError("no headless mutter");
  gnome.enter();
  std::string whyNot, withoutWindows;
  auto desktop = mv::openGnomeDesktop(nullptr, false, whyNot, withoutWindows);
  if (!desktop) return state.SkipWithError(whyNot.c_str());
  mv::ProgramState program;
  mv::VectorControls controls;
  mv::Interpreter interpreter(program, controls, *desktop, mv::commandTable());
  std::string picture = "p,0,700,400,800,500c";
  for (int i = 0; i < 100 * 100; ++i) picture += "1,2,3,";
  const std::string step = "lockon(" + picture + ")";
  int x = 0;
  for (auto _ : state) {
    desktop->setCursorPos(10 + (x++ % 2), 10);
    controls.script.items = {step};
    controls.variables.items = {"p"};
    controls.script.selected = 0;
    program.run.running = true;
    interpreter.tick();
    if (controls.statusText != "Stoped at Step:0") return state.SkipWithError("the picture was found");
  }
}
BENCHMARK(BM_LockonWorstCaseGnome1080p)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
