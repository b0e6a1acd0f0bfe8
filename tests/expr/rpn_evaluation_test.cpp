// Evaluation of expressions in the integer and the real instantiation: operator
// meanings, wrap-around, number validation and every result code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "expr/expression_evaluator.h"

namespace mv {
namespace {

using Ev = ExpressionEvaluator;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kUntouched = 12345;

struct IntCase {
  const char* expression;
  int code;
  std::int32_t value;  // kUntouched where the result must be left alone
};

void expectLong(std::initializer_list<IntCase> cases) {
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.expression);
    std::int32_t result = kUntouched;
    EXPECT_EQ(Ev::calculateLong(c.expression, result), c.code);
    EXPECT_EQ(result, c.value);
  }
}

TEST(IntegerEvaluation, ArithmeticTruncatesAndWraps) {
  expectLong({
      {"7/2", Ev::kOk, 3},
      {"(0-7)/2", Ev::kOk, -3},
      {"7\\2", Ev::kOk, 3},
      {"(0-7)%3", Ev::kOk, -1},
      {"7%(0-3)", Ev::kOk, 1},
      {"7 % 4 * 2", Ev::kOk, 7},
      {"2147483647+1", Ev::kOk, kMin},
      {"0-2147483647-2", Ev::kOk, 2147483647},
      {"65537*65537", Ev::kOk, 131073},
      {"-2147483648", Ev::kOk, kMin},
      {"2 - -1", Ev::kOk, 1},
      {"2 * -3", Ev::kOk, -3},
      {"-5", Ev::kOk, -5},
      {"(0-2147483647-1)%(0-1)", Ev::kOk, 0},
  });
}

TEST(IntegerEvaluation, ShiftsUseTheLowFiveBitsOfTheCount) {
  expectLong({
      {"1 << 2 + 1", Ev::kOk, 5},
      {"1 << 33", Ev::kOk, 2},
      {"1 << 31", Ev::kOk, kMin},
      {"1 << (0-1)", Ev::kOk, kMin},
      {"(0-8) >> 1", Ev::kOk, -4},
      {"(0-1) >> 40", Ev::kOk, -1},
  });
}

TEST(IntegerEvaluation, BitwiseLogicalAndComparisonOperators) {
  expectLong({
      {"6 & 3", Ev::kOk, 2},
      {"6 | 3", Ev::kOk, 7},
      {"6 ^ 3", Ev::kOk, 5},
      {"6 !& 3", Ev::kOk, -3},
      {"6 !| 3", Ev::kOk, -8},
      {"2 && 0", Ev::kOk, 0},
      {"2 || 0", Ev::kOk, 1},
      {"0 || 0", Ev::kOk, 0},
      {"2 == 2 && 3 == 3", Ev::kOk, 0},  // (2 == (2 && 3)) == 3
      {"3 > 2 > 0", Ev::kOk, 1},
      {"(0-1) < 0", Ev::kOk, 1},
      {"2 >= 2", Ev::kOk, 1},
      {"3 <= 2", Ev::kOk, 0},
      {"1 != 2", Ev::kOk, 1},
  });
}

TEST(IntegerEvaluation, NumberTokensAreDecimalsTruncatedToThirtyTwoBits) {
  expectLong({
      {"2.9 + 1", Ev::kOk, 3},
      {".5", Ev::kOk, 0},
      {"5.", Ev::kOk, 5},
      {"2.5E3", Ev::kOk, 2500},
      {"1e5", Ev::kOk, 100000},
      {"2147483647", Ev::kOk, 2147483647},
      {"3000000000", Ev::kOk, kMin},
      {"1e10", Ev::kOk, kMin},
      {"1e400", Ev::kOk, kMin},
      {"000000000000000000000000000000042", Ev::kOk, 42},
      {"1.2.3", Ev::kBadToken, kUntouched},
      {"1e", Ev::kBadToken, kUntouched},
      {"1e-5", Ev::kBadToken, kUntouched},
      {"0x1F", Ev::kBadToken, kUntouched},
      {"x+1", Ev::kBadToken, kUntouched},
      {".", Ev::kBadToken, kUntouched},
      {".e5", Ev::kBadToken, kUntouched},
      {"1e5.0", Ev::kBadToken, kUntouched},
  });
}

TEST(IntegerEvaluation, EveryFailureHasItsCode) {
  expectLong({
      {"1 2", Ev::kExtraOperands, 2},
      {"3(4)", Ev::kExtraOperands, 4},
      {"1 +", Ev::kUnbalanced, kUntouched},
      {"+", Ev::kUnbalanced, kUntouched},
      {"(1+2", Ev::kUnbalanced, kUntouched},
      {"1+2)", Ev::kUnbalanced, kUntouched},
      {"2*-3", Ev::kBadToken, kUntouched},
      {"3 # 4", Ev::kBadToken, kUntouched},
      {"", Ev::kNoValue, kUntouched},
      {"  \t", Ev::kNoValue, kUntouched},
      {"()", Ev::kNoValue, kUntouched},
      {"1/0", Ev::kBadIntegerDivision, kUntouched},
      {"1\\0", Ev::kBadIntegerDivision, kUntouched},
      {"1%0", Ev::kBadIntegerDivision, kUntouched},
      {"(0-2147483647-1)/(0-1)", Ev::kBadIntegerDivision, kUntouched},
      {"-2147483648/(0-1)", Ev::kBadIntegerDivision, kUntouched},
  });
}

struct RealCase {
  const char* expression;
  int code;
  double value;  // NaN where the result must be NaN
};

void expectDouble(std::initializer_list<RealCase> cases) {
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.expression);
    double result = kUntouched;
    EXPECT_EQ(Ev::calculateDouble(c.expression, result), c.code);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(result)) << result;
    } else {
      EXPECT_EQ(result, c.value);
    }
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RealEvaluation, ArithmeticIsIeeeDouble) {
  expectDouble({
      {"7.0/2", Ev::kOk, 3.5},
      {"1.5+1.5", Ev::kOk, 3.0},
      {"0.5*4", Ev::kOk, 2.0},
      {"2.9 + 1", Ev::kOk, 3.9},
      {"1.0/0", Ev::kOk, kInf},
      {"0.0-1.0/0", Ev::kOk, -kInf},
      {"0.0/0", Ev::kOk, kNaN},
      {"1e400", Ev::kOk, kInf},
      {"2147483647.0+1", Ev::kOk, 2147483648.0},
  });
}

TEST(RealEvaluation, IntegerOnlyOperatorsTruncateTheirOperands) {
  expectDouble({
      {"7.0\\2", Ev::kOk, 3.0},
      {"7.9 % 2.5", Ev::kOk, 1.0},
      {"5.5 & 3", Ev::kOk, 1.0},
      {"1.0 \\ 0", Ev::kOk, kMin},
      {"0.0 \\ 0", Ev::kOk, kMin},
      {"3000000000.0 | 0", Ev::kOk, kMin},
      {"1.5 << 31", Ev::kOk, kMin},
      {"2.5 % 0.5", Ev::kBadIntegerDivision, kUntouched},
      {"1.0 / 0 % 3", Ev::kOk, -2},  // infinity truncates to -2147483648
  });
}

TEST(RealEvaluation, LogicAndComparisonsYieldOneOrZero) {
  expectDouble({
      {"0.5 < 1", Ev::kOk, 1.0},
      {"0.5 && 1", Ev::kOk, 1.0},
      {"0.0 || 0", Ev::kOk, 0.0},
      {"0.0/0 == 0.0/0", Ev::kOk, 0.0},
      {"0.0/0 != 0.0/0", Ev::kOk, 1.0},
      {"0.0/0 < 1", Ev::kOk, 0.0},
      {"0.0/0 >= 1", Ev::kOk, 0.0},
      {"0.0/0 && 1", Ev::kOk, 1.0},
      {"0.0/0 || 0", Ev::kOk, 1.0},
  });
}

TEST(RealEvaluation, FailuresMatchTheIntegerInstantiation) {
  expectDouble({
      {"1.0 2", Ev::kExtraOperands, 2.0},
      {"1.0 +", Ev::kUnbalanced, kUntouched},
      {"1.2.3", Ev::kBadToken, kUntouched},
      {"()", Ev::kNoValue, kUntouched},
      {"(1.0", Ev::kUnbalanced, kUntouched},
  });
}

TEST(EvaluateRpn, EndsWithACodeOnTextThatToRpnNeverProduces) {
  const char* texts[] = {"(", ")", " 1 2 <>", " 1 (", "\x80", " 1 ,", "+", "- 1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::int32_t integer = kUntouched;
    double real = kUntouched;
    EXPECT_NE(Ev::evaluateRPN<std::int32_t>(text, integer), Ev::kOk);
    EXPECT_NE(Ev::evaluateRPN<double>(text, real), Ev::kOk);
  }
  std::int32_t result = 0;
  EXPECT_EQ(Ev::evaluateRPN<std::int32_t>(std::string_view("1\0 2", 4), result), Ev::kBadToken);
  EXPECT_EQ(Ev::evaluateRPN<std::int32_t>(" 1 2 + 3", result), Ev::kExtraOperands);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(Ev::evaluateRPN<std::int32_t>(" 1 2 +", result), Ev::kOk);
  EXPECT_EQ(result, 3);
}

}  // namespace
}  // namespace mv
