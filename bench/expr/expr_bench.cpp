// Evaluations per second of a mid-size expression in both instantiations, and
// the cost of the conversion and of formatting a real result.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "expr/expression_evaluator.h"
#include "expr/ts.h"

namespace {

using mv::ExpressionEvaluator;

// About what a script's setvar or if step computes after substitution.
constexpr const char* kIntegerExpression =
    "(120 + 34) * 5 - 600 / 7 + (1 << 4) % 9 - (42 - 17) * (3 + 4) > 250";
constexpr const char* kRealExpression =
    "(12.5 + 3.25) * 5 - 60.0 / 7 + (2.5 * 4) - (42.75 - 17) * (3 + 0.5) > 25.5";

void BM_CalculateLong(benchmark::State& state) {
  std::int32_t result = 0;
  if (ExpressionEvaluator::calculateLong(kIntegerExpression, result) != 0)
    state.SkipWithError("invalid expression");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExpressionEvaluator::calculateLong(kIntegerExpression, result));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculateLong);

void BM_CalculateDouble(benchmark::State& state) {
  double result = 0;
  if (ExpressionEvaluator::calculateDouble(kRealExpression, result) != 0)
    state.SkipWithError("invalid expression");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExpressionEvaluator::calculateDouble(kRealExpression, result));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculateDouble);

void BM_ToRpn(benchmark::State& state) {
  std::string rpn;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExpressionEvaluator::toRPN(kRealExpression, rpn));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToRpn);

void BM_TsDouble(benchmark::State& state) {
  double value = 10.0 / 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mv::ts(value));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TsDouble);

}  // namespace

BENCHMARK_MAIN();
