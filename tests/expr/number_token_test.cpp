// Number tokens: which words are decimal numbers, their values at the edges of
// the double range, and narrowing to 32 bits.
#include "expr/number_token.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace mv {
namespace {

TEST(NumberToken, AcceptsOnlyPlainDecimals) {
  for (const char* good : {"5", ".5", "5.", "2.25", "1e5", "2.5E3", "0.e0", "007"}) {
    EXPECT_TRUE(isDecimalNumber(good)) << good;
  }
  for (const char* bad :
       {"", ".", "1.2.3", "1e", "e5", ".e5", "1e5.0", "1e5e5", "0x1F", "abc", "1E+5", "inf", "nan"}) {
    EXPECT_FALSE(isDecimalNumber(bad)) << bad;
  }
}

TEST(NumberToken, ValuesBeyondTheDoubleRangeBecomeInfinityOrZero) {
  const std::string zeros(400, '0');
  EXPECT_EQ(decimalValue("2.25"), 2.25);
  EXPECT_EQ(decimalValue("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(decimalValue("1" + zeros), std::numeric_limits<double>::infinity());
  EXPECT_EQ(decimalValue("0." + zeros + "1"), 0.0);
  EXPECT_EQ(decimalValue("0." + zeros + "1e800"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(decimalValue("0." + zeros + "1e401"), 1.0);
  EXPECT_EQ(decimalValue("1e99999999999999999999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(decimalValue("0e99999999999999999999"), 0.0);
}

TEST(NumberToken, NarrowsTowardZeroAndMapsTheRestToTheMinimum) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(toInt32(2.9), 2);
  EXPECT_EQ(toInt32(-2.9), -2);
  EXPECT_EQ(toInt32(2147483647.9), 2147483647);
  EXPECT_EQ(toInt32(-2147483648.9), kMin);
  EXPECT_EQ(toInt32(2147483648.0), kMin);
  EXPECT_EQ(toInt32(-2147483649.0), kMin);
  EXPECT_EQ(toInt32(std::numeric_limits<double>::infinity()), kMin);
  EXPECT_EQ(toInt32(std::nan("")), kMin);
}

}  // namespace
}  // namespace mv
