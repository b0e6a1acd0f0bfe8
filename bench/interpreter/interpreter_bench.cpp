// Steps per second of a Fast play counting loop (var, setvar, if, goto; 10,000
// iterations) on the core with vector-backed lists, with a small and a
// larger variable store ahead of the loop's variable.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "commands/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/vector_controls.h"
#include "platform/sim/sim_desktop.h"

namespace {

constexpr int kIterations = 10000;
// var once; then per iteration setvar and if, and goto on all but the last.
constexpr int kSteps = 1 + 3 * kIterations - 1;

std::vector<std::string> loopScript() {
  return {":start",     "var(i=0)", ":loop", "setvar(i=i+1)", "if(i<" + std::to_string(kIterations) + ")",
          "goto(loop)", ":endif",   ":end"};
}

void BM_FastPlayCountingLoop(benchmark::State& state) {
  mv::SimDesktop desktop(8, 8);
  mv::VectorControls controls;
  mv::ProgramState program;
  mv::Interpreter interpreter(program, controls, desktop, mv::commandTable());
  const int extraVariables = static_cast<int>(state.range(0));
  for (auto _ : state) {
    controls.script.items = loopScript();
    interpreter.run();
    for (int v = 0; v < extraVariables; ++v) controls.variables.append("v" + std::to_string(v) + "=1");
    interpreter.tick();
    while (program.run.running) interpreter.continueChain();
    if (controls.variables.items.back() != "i=" + std::to_string(kIterations))
      state.SkipWithError("the loop did not count to the end");
  }
  state.SetItemsProcessed(state.iterations() * kSteps);  // items/s are steps/s
}
BENCHMARK(BM_FastPlayCountingLoop)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
