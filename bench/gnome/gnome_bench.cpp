// Typing on GNOME measured on private headless compositors: the real
// `macrovane --run --batch` typing 2,000 characters into a GTK Wayland entry
// under bare mutter and GNOME Shell beside the same under sway (wlroots
// backend). Pixel reaction and lock-on on GNOME are measured beside the
// other desktops in bench/wayland and bench/commands.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "gnome_server.h"
#include "sway_server.h"
#include "test_client.h"

namespace {

using namespace mv::testing;
using Clock = std::chrono::steady_clock;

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

}  // namespace

BENCHMARK_MAIN();
