// libFuzzer target for the command line: any arguments (NUL-separated in the
// input) parse to one consistent result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  std::vector<std::string> args;
  while (!data.empty() && args.size() < 32) {
    const std::size_t end = data.find('\0');
    args.emplace_back(data.substr(0, end));
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
  }
  const mv::CommandLine line = mv::parseCommandLine(args);
  if (line.error.empty() && !line.help && !line.version) {
    check(line.vars.empty() || line.run);    // --var only with --run
    check(!line.run || !line.file.empty());  // --run needs a file
  }
  return 0;
}
