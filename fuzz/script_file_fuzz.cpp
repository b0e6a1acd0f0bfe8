// libFuzzer target for script files as Open reads them: any bytes (any line
// ends, NULs, invalid UTF-8) split into non-empty lines without line-end
// bytes, and the lines Save writes read back as the same lines, but for a
// byte-order mark at the start of the first, which reading drops.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_file.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::vector<std::string> lines = mv::parseScriptText(text);
  std::size_t total = 0;
  for (const std::string& line : lines) {
    check(!line.empty());
    check(line.find_first_of("\r\n") == std::string::npos);
    total += line.size();
  }
  check(total <= size);
  std::vector<std::string> expected = lines;
  if (!expected.empty() && expected.front().starts_with("\xEF\xBB\xBF")) {
    expected.front().erase(0, 3);
    if (expected.front().empty()) expected.erase(expected.begin());
  }
  check(mv::parseScriptText(mv::formatScriptText(lines)) == expected);
  return 0;
}
