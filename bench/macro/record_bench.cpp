// Record hook benchmarks on a private Xvfb: the cost of one free mouse move
// through JournalRecordProc with the screen-change option on (the star
// around the held move compared, the star around the new one read), beside
// a move stored without the star and the floor of two bare 39 x 39 screen
// reads on a connection of their own.
//
// run: build/bench/macro/record_bench [--benchmark_repetitions=N]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "interpreter/program_state.h"
#include "macro/record_hook.h"
#include "platform/x11/x11_desktop.h"
#include "support/shared_x11_desktop.h"

namespace mv {
namespace {

using testing::sharedDesktop;
using testing::sharedServer;

constexpr int kSquare = 39;  // the star spans 19 points each way

// Free moves over the middle of the screen, a new point every time.
EVENTMSG moveNumber(std::uint32_t n) {
  return EVENTMSG{WM_MOUSEMOVE, 100 + n % 800, 100 + (n / 800) % 500, 1000 + n, 0};
}

// The hook installed on the real record thread, recording on, the left
// button up: every call below takes the free-move path.
void runMoves(benchmark::State& state, bool screenChangeOption) {
  if (!sharedServer().ok()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  ProgramState program;
  RecordingState& rec = program.recording;
  RecordHook hook(rec, sharedDesktop());
  if (!hook.SetHook()) {
    state.SkipWithError("the record hook cannot be installed");
    return;
  }
  rec.onlyRecordMouseMovementWhenClicked = screenChangeOption;
  rec.recordMouseWhenScreenChanges = true;
  rec.mouseDown = false;
  rec.start_time_recorder = 0;
  rec.recording = true;
  std::uint32_t n = 0;
  for (auto _ : state) {
    EVENTMSG move = moveNumber(n++);
    benchmark::DoNotOptimize(JournalRecordProc(HC_ACTION, 0, &move));
    // Stored moves (the option off) must not pile up across iterations.
    if (!screenChangeOption && n % 1024 == 0) {
      state.PauseTiming();
      rec.eventsList.clear();
      state.ResumeTiming();
    }
  }
  rec.recording = false;
  // A static screen changes under no held move: nothing may be stored.
  if (screenChangeOption && !rec.eventsList.empty())
    state.SkipWithError("a move over a static screen was stored");
  hook.uninstall_record_hook();
}

void BM_FreeMoveStarCompared(benchmark::State& state) { runMoves(state, true); }
BENCHMARK(BM_FreeMoveStarCompared)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_MoveStoredWithoutStar(benchmark::State& state) { runMoves(state, false); }
BENCHMARK(BM_MoveStoredWithoutStar)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The floor: the two screen reads a free move needs, straight through Xlib.
void BM_FloorTwoBareSquareReads(benchmark::State& state) {
  Display* display = XOpenDisplay(sharedServer().displayName().c_str());
  if (!display) {
    state.SkipWithError("no display");
    return;
  }
  const Window root = DefaultRootWindow(display);
  std::uint32_t n = 0;
  for (auto _ : state) {
    for (int read = 0; read < 2; ++read) {
      const EVENTMSG at = moveNumber(n++);
      XImage* image = XGetImage(display, root, static_cast<int>(at.paramL) - 19,
                                static_cast<int>(at.paramH) - 19, kSquare, kSquare, AllPlanes, ZPixmap);
      benchmark::DoNotOptimize(XGetPixel(image, 19, 19));
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
}
BENCHMARK(BM_FloorTwoBareSquareReads)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace
}  // namespace mv

int main(int argc, char** argv) {
  // The record thread and the benchmark share Xlib.
  XInitThreads();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
