// Evaluation of reverse-Polish text on a value stack, in wrapping 32-bit
// integers or in doubles, and the one-call entry points.
#include <limits>
#include <type_traits>
#include <vector>

#include "expr/char_classes.h"
#include "expr/expression_evaluator.h"
#include "expr/number_token.h"

namespace mv {

namespace {

using Ev = ExpressionEvaluator;
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// Indices into ExpressionEvaluator::operators.
enum Operator {
  kMul = 1,
  kDiv,
  kIdiv,
  kMod,
  kShl,
  kShr,
  kSub,
  kAdd,
  kXor,
  kBand,
  kBor,
  kNor,
  kLand,
  kLor,
  kNand,
  kIseq,
  kLt,
  kGt,
  kGte,
  kNe,
  kLte
};
static_assert(std::string_view(Ev::operators[kMod].text) == Ev::operator_mod);
static_assert(std::string_view(Ev::operators[kLte].text) == Ev::operator_lte);

// Unsigned arithmetic wraps modulo 2^32 without undefined behaviour.
std::int32_t wrapped(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

template <typename T>
T truth(bool holds) {
  return holds ? T(1) : T(0);
}

int integerQuotient(std::int32_t a, std::int32_t b, std::int32_t& out) {
  if (b == 0 || (a == kMinInt && b == -1)) return Ev::kBadIntegerDivision;
  out = a / b;
  return Ev::kOk;
}

int integerRemainder(std::int32_t a, std::int32_t b, std::int32_t& out) {
  if (b == 0) return Ev::kBadIntegerDivision;
  out = b == -1 ? 0 : a % b;  // kMinInt % -1 traps on x86, though its value is 0
  return Ev::kOk;
}

// The operators whose meaning is the same in both instantiations once the operands are integers.
int applyIntegerOnly(int k, std::int32_t a, std::int32_t b, std::int32_t& out) {
  switch (k) {
    case kMod:
      return integerRemainder(a, b, out);
    case kShl:
      out = wrapped(bits(a) << (b & 31));
      break;
    case kShr:
      out = a >> (b & 31);
      break;
    case kXor:
      out = a ^ b;
      break;
    case kBand:
      out = a & b;
      break;
    case kBor:
      out = a | b;
      break;
    case kNor:
      out = ~(a | b);
      break;
    case kNand:
      out = ~(a & b);
      break;
  }
  return Ev::kOk;
}

bool isIntegerOnly(int k) { return (k >= kMod && k <= kShr) || (k >= kXor && k <= kNor) || k == kNand; }

// Logical and comparison operators: 1 or 0 in both instantiations. NaN is
// non-zero for "&&" and "||", and compares unequal to everything.
template <typename T>
T compare(int k, T a, T b) {
  switch (k) {
    case kLand:
      return truth<T>(a != 0 && b != 0);
    case kLor:
      return truth<T>(a != 0 || b != 0);
    case kIseq:
      return truth<T>(a == b);
    case kLt:
      return truth<T>(a < b);
    case kGt:
      return truth<T>(a > b);
    case kGte:
      return truth<T>(a >= b);
    case kNe:
      return truth<T>(a != b);
    default:
      return truth<T>(a <= b);
  }
}

int apply(int k, std::int32_t a, std::int32_t b, std::int32_t& out) {
  switch (k) {
    case kMul:
      out = wrapped(bits(a) * bits(b));
      return Ev::kOk;
    case kDiv:
    case kIdiv:
      return integerQuotient(a, b, out);
    case kSub:
      out = wrapped(bits(a) - bits(b));
      return Ev::kOk;
    case kAdd:
      out = wrapped(bits(a) + bits(b));
      return Ev::kOk;
  }
  if (isIntegerOnly(k)) return applyIntegerOnly(k, a, b, out);
  out = compare(k, a, b);
  return Ev::kOk;
}

int apply(int k, double a, double b, double& out) {
  switch (k) {
    case kMul:
      out = a * b;
      return Ev::kOk;
    case kDiv:
      out = a / b;
      return Ev::kOk;
    case kIdiv:
      out = toInt32(a / b);
      return Ev::kOk;
    case kSub:
      out = a - b;
      return Ev::kOk;
    case kAdd:
      out = a + b;
      return Ev::kOk;
  }
  if (!isIntegerOnly(k)) {
    out = compare(k, a, b);
    return Ev::kOk;
  }
  std::int32_t integer = 0;
  const int code = applyIntegerOnly(k, toInt32(a), toInt32(b), integer);
  if (code == Ev::kOk) out = integer;
  return code;
}

template <typename T>
T numberValue(std::string_view token) {
  const double value = decimalValue(token);
  if constexpr (std::is_same_v<T, double>) {
    return value;
  } else {
    return toInt32(value);
  }
}

template <typename T>
int applyOperator(int k, std::vector<T>& stack) {
  if (stack.size() < 2) return Ev::kUnbalanced;
  const T b = stack.back();
  stack.pop_back();
  const T a = stack.back();
  return apply(k, a, b, stack.back());
}

}  // namespace

template <typename T>
int ExpressionEvaluator::evaluateRPN(std::string_view rpn, T& result) {
  std::vector<T> stack;
  std::size_t i = 0;
  while (i < rpn.size()) {
    if (isWhitespace(rpn[i])) {
      ++i;
    } else if (const int k = isOperator(rpn.substr(i)); k > 0) {
      if (const int code = applyOperator(k, stack); code != kOk) return code;
      i += std::string_view(operators[k].text).size();
    } else {
      // Anything else must be a number; this also stops text that is no token at all.
      const std::string_view token = rpn.substr(i, getToken(rpn.substr(i)));
      if (!isDecimalNumber(token)) return kBadToken;
      stack.push_back(numberValue<T>(token));
      i += token.size();
    }
  }
  if (stack.empty()) return kNoValue;
  result = stack.back();
  return stack.size() == 1 ? kOk : kExtraOperands;
}

template <typename T>
int ExpressionEvaluator::calculate(std::string_view expression, T& result) {
  std::string rpn;
  if (const int code = toRPN(expression, rpn); code != kOk) return code;
  return evaluateRPN(rpn, result);
}

template int ExpressionEvaluator::evaluateRPN<std::int32_t>(std::string_view, std::int32_t&);
template int ExpressionEvaluator::evaluateRPN<double>(std::string_view, double&);
template int ExpressionEvaluator::calculate<std::int32_t>(std::string_view, std::int32_t&);
template int ExpressionEvaluator::calculate<double>(std::string_view, double&);

int ExpressionEvaluator::calculateLong(std::string_view expression, std::int32_t& result) {
  return calculate(expression, result);
}

int ExpressionEvaluator::calculateDouble(std::string_view expression, double& result) {
  return calculate(expression, result);
}

}  // namespace mv
