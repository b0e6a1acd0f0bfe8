// libFuzzer target for the expression evaluator: any bytes as an infix
// expression and as reverse-Polish text, in both instantiations, then ts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "expr/expression_evaluator.h"
#include "expr/ts.h"

namespace {

using mv::ExpressionEvaluator;

bool isKnownCode(int code) { return code == 0 || code == 1 || (code >= 3 && code <= 6); }

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// Every token is preceded by exactly one space and nothing follows the last.
bool isWellFormedRpn(std::string_view rpn) {
  if (rpn.empty()) return true;
  return rpn.front() == ' ' && rpn.back() != ' ' && rpn.find("  ") == std::string_view::npos;
}

template <typename T>
void evaluate(std::string_view text) {
  T result{};
  const int code = ExpressionEvaluator::calculate(text, result);
  check(isKnownCode(code));
  if (code == ExpressionEvaluator::kOk || code == ExpressionEvaluator::kExtraOperands) {
    check(!mv::ts(result).empty());
  }
  check(isKnownCode(ExpressionEvaluator::evaluateRPN(text, result)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string rpn;
  const int code = ExpressionEvaluator::toRPN(text, rpn);
  check(code == 0 || code == 1 || code == 3);
  if (code == 0) check(isWellFormedRpn(rpn));
  evaluate<std::int32_t>(text);
  evaluate<double>(text);
  return 0;
}
