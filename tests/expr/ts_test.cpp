// Number-to-text conversion: integers in plain decimal, doubles in the general
// notation of a default output stream.
#include "expr/ts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "expr/expression_evaluator.h"

namespace mv {
namespace {

TEST(Ts, WritesIntegersInPlainDecimal) {
  EXPECT_EQ(ts<std::int32_t>(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(ts(0), "0");
  EXPECT_EQ(ts(-5), "-5");
  EXPECT_EQ(ts(4294967295u), "4294967295");
  EXPECT_EQ(ts(std::numeric_limits<unsigned long>::max()), "18446744073709551615");
  EXPECT_EQ(ts(-7L), "-7");
}

TEST(Ts, WritesDoublesWithSixSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {3.5, "3.5"},
      {3.0, "3"},
      {10.0 / 3, "3.33333"},
      {1.0 / 3, "0.333333"},
      {999999.0, "999999"},
      {999999.5, "1e+06"},  // rounding carries into the seventh digit
      {2000000.0, "2e+06"},
      {123456789.0, "1.23457e+08"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-0.00012345678, "-0.000123457"},
      {1e300, "1e+300"},
      {-2147483648.0, "-2.14748e+09"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(ts(c.value), c.text) << c.value;
}

TEST(Ts, FormatsRealResultsAsCallersStoreThem) {
  double result = 0;
  ASSERT_EQ(ExpressionEvaluator::calculateDouble("7.0/2", result), 0);
  EXPECT_EQ(ts(result), "3.5");
  ASSERT_EQ(ExpressionEvaluator::calculateDouble("(0-1)*0.0", result), 0);
  EXPECT_EQ(ts(result), "-0");
}

}  // namespace
}  // namespace mv
