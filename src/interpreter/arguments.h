// Reading step arguments: numbers as atoi reads them, and comma-separated
// fields where a field the text does not reach is an empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// Leading blanks, an optional sign, then digits up to the first other
// character; 0 when there are none. Saturates instead of overflowing.
int atoiText(std::string_view text);

// Cuts text at commas into `count` fields. With `lastTakesRest` the last
// field runs to the end of the text, commas included. Fields past the end of
// the text are empty.
std::vector<std::string> splitFields(std::string_view text, std::size_t count, bool lastTakesRest = false);

}  // namespace mv
