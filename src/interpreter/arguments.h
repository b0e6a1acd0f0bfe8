// Reading step arguments: comma-separated fields where a field the text does
// not reach is an empty text. Numbers are read with atoiText.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/ascii_text.h"

namespace mv {

// Cuts text at commas into `count` fields. With `lastTakesRest` the last
// field runs to the end of the text, commas included. Fields past the end of
// the text are empty.
std::vector<std::string> splitFields(std::string_view text, std::size_t count, bool lastTakesRest = false);

}  // namespace mv
