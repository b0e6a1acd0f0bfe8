// Argument reading shared by the commands.
#include "interpreter/arguments.h"

#include <cstdint>
#include <limits>

namespace mv {

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int atoiText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value <= kLimit) value = value * 10 + (text[i] - '0');
  }
  if (negative) return value >= kLimit ? std::numeric_limits<int>::min() : static_cast<int>(-value);
  return value >= kLimit ? std::numeric_limits<int>::max() : static_cast<int>(value);
}

std::vector<std::string> splitFields(std::string_view text, std::size_t count, bool lastTakesRest) {
  std::vector<std::string> fields(count);
  std::size_t start = 0;
  for (std::size_t f = 0; f < count && start <= text.size(); ++f) {
    const bool rest = lastTakesRest && f + 1 == count;
    const std::size_t comma = rest ? std::string_view::npos : text.find(',', start);
    if (comma == std::string_view::npos) {
      fields[f] = std::string(text.substr(start));
      break;
    }
    fields[f] = std::string(text.substr(start, comma - start));
    start = comma + 1;
  }
  return fields;
}

}  // namespace mv
