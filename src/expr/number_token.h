// Number tokens of reverse-Polish text: checking that a word is a decimal
// number, reading its value, and narrowing reals to 32-bit integers.
#pragma once

#include <cstdint>
#include <string_view>

namespace mv {

// Digits with at most one decimal point among or around them, then optionally
// e or E and digits: "5", ".5", "5.", "2.5E3". No sign, no hexadecimal.
bool isDecimalNumber(std::string_view token);

// Value of a token accepted by isDecimalNumber, read the same way in every
// locale; too large gives infinity, too small 0.
double decimalValue(std::string_view token);

// Truncates toward zero; outside the 32-bit range, or not a number, gives -2147483648.
std::int32_t toInt32(double value);

}  // namespace mv
