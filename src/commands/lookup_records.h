// The lookup database's records: fixed-width key patterns ("%" wildcards
// capture text) and values, matched against a search text; and the bytes of
// one record as the program writes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace mv
