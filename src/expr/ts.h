// ts: numbers to the decimal texts that variables and script steps store,
// written as a default output stream writes them.
#pragma once

#include <charconv>
#include <string>
#include <type_traits>

namespace mv {

// General notation with six significant digits ("3.5", "0.333333", "2e+06"), in
// the classic locale so the text always reads back as a number.
std::string formatDouble(double value);

template <typename T>
std::string ts(T value) {
  static_assert(std::is_integral_v<T> || std::is_same_v<T, double>, "ts takes integers and doubles");
  if constexpr (std::is_integral_v<T>) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  } else {
    return formatDouble(value);
  }
}

}  // namespace mv
