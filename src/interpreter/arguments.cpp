// Argument reading shared by the commands.
#include "interpreter/arguments.h"

namespace mv {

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
