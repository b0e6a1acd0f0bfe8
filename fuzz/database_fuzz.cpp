// Fuzzes the lookup database's record matcher with arbitrary file bytes,
// widths and search texts: no crash, no read past the file or the buffers,
// and every record the writer makes is exactly one record wide.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/lookup_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Widths from -2 to 253, so the bad ones are tried too.
  const int keyWidth = static_cast<int>(data[0]) - 2;
  const int valueWidth = static_cast<int>(data[1]) - 2;
  const std::size_t searchLength = data[2] < size - 3 ? data[2] : size - 3;
  const std::string_view search(reinterpret_cast<const char*>(data) + 3, searchLength);
  const std::string_view file(reinterpret_cast<const char*>(data) + 3 + searchLength,
                              size - 3 - searchLength);

  const mv::DatabaseMatch match = mv::lookupRecord(file, keyWidth, valueWidth, search);
  // A value holds at most its field's bytes plus ten captures of ten.
  if (match.value.size() > static_cast<std::size_t>(valueWidth > 0 ? valueWidth : 0) * 10 + 100) std::abort();

  if (keyWidth >= 1 && valueWidth >= 3) {
    const std::string record = mv::formatRecord(search, file.substr(0, 64), keyWidth, valueWidth);
    if (record.size() != static_cast<std::size_t>(keyWidth + valueWidth)) std::abort();
    // The writer's own record for a plain key finds that key again.
    if (search.find_first_of(std::string_view("%`\0,", 4)) == std::string_view::npos &&
        search.size() < static_cast<std::size_t>(keyWidth - 1)) {
      const std::string mine = mv::formatRecord(search, "v", keyWidth, valueWidth);
      if (mv::lookupRecord(mine, keyWidth, valueWidth, search).result != mv::DatabaseMatch::Result::Found)
        std::abort();
    }
  }
  return 0;
}
