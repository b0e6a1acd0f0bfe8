// X11 backend benchmarks on a private Xvfb: one snapshot against one
// getPixel per point over 600 x 600, and typing 2,000 characters (straight
// through the desktop, and as a SendKeys string through CSendKeys) against
// xdotool under the us, de and fr layouts (speed and characters that arrive
// wrong).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "platform/x11/x11_desktop.h"
#include "sendkeys/send_keys.h"
#include "support/shared_x11_desktop.h"
#include "type_text.h"
#include "x_client.h"

namespace mv {
namespace {

using testing::sharedDesktop;
using testing::sharedServer;
using testing::XClient;

void BM_Snapshot600x600(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sharedDesktop().snapshot(0, 0, 600, 600));
  state.counters["pixels_per_s"] =
      benchmark::Counter(360000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Snapshot600x600)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GetPixelEachPoint600x600(benchmark::State& state) {
  for (auto _ : state)
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 600; ++x) benchmark::DoNotOptimize(sharedDesktop().getPixel(x, y));
  state.counters["pixels_per_s"] =
      benchmark::Counter(360000.0, benchmark::Counter::kIsIterationInvariantRate);
}
// One pass takes tens of seconds: a round trip per point is the point.
BENCHMARK(BM_GetPixelEachPoint600x600)->Unit(benchmark::kMillisecond)->Iterations(1);

// 2,000 characters: printable ASCII with a few non-ASCII letters mixed in.
const std::string& sampleText() {
  static const std::string text = [] {
    const char* extras[] = {"é", "ß", "€", "ü"};
    std::mt19937 rng(7);
    std::string s = "Start";
    for (int n = 5; n < 2000; ++n) {
      if (rng() % 50 == 0)
        s += extras[rng() % 4];
      else
        s += static_cast<char>(' ' + rng() % 95);
    }
    return s;
  }();
  return text;
}

std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

enum class Typist { Macrovane, SendKeys, Xdotool };

// The text as a sendkeys step spells it: the markup characters by name.
std::string spelledForSendKeys(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '+':
        out += "{PLUS}";
        break;
      case '^':
        out += "{CARET}";
        break;
      case '%':
        out += "{PERCENT}";
        break;
      case '@':
        out += "{AT}";
        break;
      case '(':
        out += "{LEFTPAREN}";
        break;
      case ')':
        out += "{RIGHTPAREN}";
        break;
      case '~':
        out += "{TILDE}";
        break;
      case '{':
        out += "{LEFTBRACE}";
        break;
      case '}':
        out += "{RIGHTBRACE}";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void typeWith(Typist typist, const std::string& text) {
  if (typist == Typist::Macrovane) {
    testing::typeText(sharedDesktop(), text);
    return;
  }
  if (typist == Typist::SendKeys) {
    static CSendKeys sk(sharedDesktop());
    sk.SendKeys(spelledForSendKeys(text).c_str(), false);
    return;
  }
  const char* path = "/tmp/macrovane_bench_text.txt";
  std::ofstream(path) << text;
  sharedServer().run(std::string("xdotool type --delay 0 \"$(cat ") + path + ")\"");
}

void BM_Type2000(benchmark::State& state, Typist typist, const char* layout) {
  sharedServer().run(std::string("setxkbmap ") + layout);
  const std::string& text = sampleText();
  const std::u32string expected = testing::decodeUtf8(text);
  double wrong = 0, seconds = 0;
  for (auto _ : state) {
    XClient client(sharedServer().displayName());
    client.waitMapped();
    sharedDesktop().activateWindow(client.id());
    client.waitForFocus();
    auto start = std::chrono::steady_clock::now();
    typeWith(typist, text);
    std::string got = client.waitForText(text.size(), 500);
    std::chrono::duration<double> elapsed = client.lastKeyTime() - start;
    state.SetIterationTime(elapsed.count());
    seconds += elapsed.count();
    wrong += static_cast<double>(editDistance(expected, testing::decodeUtf8(got)));
  }
  state.counters["chars_per_s"] = static_cast<double>(expected.size() * state.iterations()) / seconds;
  state.counters["wrong_chars"] = wrong / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_Type2000, macrovane_us, Typist::Macrovane, "us")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Type2000, xdotool_us, Typist::Xdotool, "us")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Type2000, macrovane_de, Typist::Macrovane, "de")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Type2000, xdotool_de, Typist::Xdotool, "de")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Type2000, sendkeys_us, Typist::SendKeys, "us")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Type2000, sendkeys_de, Typist::SendKeys, "de")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Type2000, sendkeys_fr, Typist::SendKeys, "fr")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_Type2000, xdotool_fr, Typist::Xdotool, "fr")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
}  // namespace mv

int main(int argc, char** argv) {
  XInitThreads();
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  if (!mv::testing::sharedServer().ok()) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
