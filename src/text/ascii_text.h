// Small text helpers shared by the layers: ASCII case folding (independent of
// the locale) and numbers read the way atoi reads them.
#pragma once

#include <cstdint>
#include <string_view>

namespace mv {

constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares C strings in case-insensitive ASCII order: <0, 0 or >0.
int compareIgnoringCase(const char* a, const char* b);

// Whether `text` begins with `keyword`, ignoring case.
bool startsWithIgnoringCase(std::string_view text, std::string_view keyword);

// Leading white space, an optional sign, decimal digits up to the first other
// character; 0 when there are none. Out-of-range values saturate.
std::int32_t atoiText(std::string_view text);

}  // namespace mv
