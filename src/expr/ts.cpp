// Formatting of doubles for ts.
#include "expr/ts.h"

#include <locale>
#include <sstream>

namespace mv {

std::string formatDouble(double value) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}

}  // namespace mv
