// getdbase: looks a variable's text up in a fixed-width database file of
// key patterns ("%" wildcards) and values, and learns: when no record
// matches, the user types a new record, which is appended, and the step runs
// again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interpreter/command.h"

namespace mv {

struct DatabaseMatch {
  enum class Result { Found, NotFound, ValueMissing } result = Result::NotFound;
  std::string value;
};

// Searches the records of a database file's bytes for the first that matches
// `search`, and builds its value.
DatabaseMatch lookupRecord(std::string_view data, int keyWidth, int valueWidth, std::string_view search);

// The bytes of one record as the program writes it.
std::string formatRecord(std::string_view key, std::string_view value, int keyWidth, int valueWidth);

void getdbaseCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
