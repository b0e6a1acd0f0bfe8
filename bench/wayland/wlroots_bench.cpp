// wlroots backend benchmarks on a private headless sway: how many getPixel
// calls a pixel wait can make per second, one snapshot of 600 x 600, a
// cursor read, and typing 2,000 characters into a client window (speed,
// and whether every character arrived).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "platform/wlroots/wlroots_desktop.h"
#include "sway_server.h"
#include "test_client.h"
#include "type_text.h"

namespace mv {
namespace {

using testing::ClientState;
using testing::SwayServer;
using testing::TestClient;

// One compositor, one desktop and one window for every benchmark.
struct Setup {
  SwayServer sway;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<TestClient> client;
  Setup() {
    std::string whyNot;
    setenv("XKB_DEFAULT_LAYOUT", "us", 1);
    desktop = openWlrootsDesktop(sway.socket().c_str(), whyNot);
    if (!desktop) return;
    client = std::make_unique<TestClient>(sway.socket(), "bench", "mv.bench", 0x336699);
    client->waitFor([](const ClientState& s) { return s.mapped && s.sized && s.focused; });
    desktop->setCursorPos(1000, 760);
  }
};

Setup& setup() {
  static Setup s;  // ended at exit: sway stops, its directory goes
  return s;
}

void BM_GetPixel(benchmark::State& state) {
  Desktop& d = *setup().desktop;
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(d.getPixel(100 + (i++ % 400), 200));
  state.counters["calls_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GetPixel)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_Snapshot600x600(benchmark::State& state) {
  Desktop& d = *setup().desktop;
  for (auto _ : state) benchmark::DoNotOptimize(d.snapshot(0, 0, 600, 600));
  state.counters["pixels_per_s"] =
      benchmark::Counter(360000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Snapshot600x600)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// A read through a layer surface mapped for an instant.
void BM_CursorPos(benchmark::State& state) {
  Desktop& d = *setup().desktop;
  for (auto _ : state) benchmark::DoNotOptimize(d.cursorPos());
  state.counters["reads_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CursorPos)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Printable ASCII with a few characters the layout lacks mixed in.
std::string sampleText() {
  const char* extras[] = {"\u00e9", "\u00df", "\u20ac", "\u03a9"};
  std::mt19937 rng(7);
  std::string s = "Start";
  for (int n = 5; n < 2000; ++n) {
    if (rng() % 50 == 0)
      s += extras[rng() % 4];
    else
      s += static_cast<char>(' ' + rng() % 95);
  }
  return s;
}

void BM_Type2000Characters(benchmark::State& state) {
  Setup& s = setup();
  const std::string text = sampleText();
  const std::size_t characters = testing::decodeUtf8(text).size();
  int wrong = 0;
  for (auto _ : state) {
    const std::string before = s.client->state().text;
    testing::typeText(*s.desktop, text);
    s.desktop->syncInput();
    const bool arrived = s.client->waitFor(
        [&](const ClientState& c) { return c.text.size() >= before.size() + text.size(); }, 10000);
    if (!arrived || s.client->state().text.substr(before.size()) != text) ++wrong;
  }
  state.counters["chars_per_s"] =
      benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["runs_with_wrong_text"] = wrong;
}
BENCHMARK(BM_Type2000Characters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace mv

BENCHMARK_MAIN();
