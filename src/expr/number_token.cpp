// Number tokens of reverse-Polish text: checking, reading and narrowing.
#include "expr/number_token.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "expr/char_classes.h"

namespace mv {

namespace {

std::size_t skipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

bool isMantissa(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  const bool digitsOnly = skipDigits(whole, 0) == whole.size() && skipDigits(fraction, 0) == fraction.size();
  return digitsOnly && whole.size() + fraction.size() > 0;
}

bool isExponent(std::string_view digits) { return !digits.empty() && skipDigits(digits, 0) == digits.size(); }

// Decimal exponent of the first significant digit; only needed when the value is
// out of range, so the mantissa holds a non-zero digit.
long long orderOfMagnitude(std::string_view token) {
  const std::size_t e = token.find_first_of("eE");
  const std::string_view mantissa = token.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    for (char c : token.substr(e + 1)) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = std::min(mantissa.find_first_of("123456789"), mantissa.size());
  const long long order = static_cast<long long>(point) - static_cast<long long>(first);
  return exponent + (first < point ? order - 1 : order);
}

}  // namespace

bool isDecimalNumber(std::string_view token) {
  const std::size_t e = token.find_first_of("eE");
  if (e == std::string_view::npos) return isMantissa(token);
  return isMantissa(token.substr(0, e)) && isExponent(token.substr(e + 1));
}

double decimalValue(std::string_view token) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    return orderOfMagnitude(token) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

std::int32_t toInt32(double value) {
  // The bounds are exact doubles; NaN fails both tests.
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
  return std::numeric_limits<std::int32_t>::min();
}

}  // namespace mv
