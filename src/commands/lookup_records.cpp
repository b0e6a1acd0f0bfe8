// Matching lookup records with "%" wildcard captures, and the record layout
// the program writes.
#include "commands/lookup_records.h"

namespace mv {

namespace {

constexpr int kMaxCaptures = 10;
constexpr std::size_t kMaxCaptureLength = 10;
constexpr char kPad = '`';

enum class KeyMatch { Match, Differs, EndOfFile };

// Matches the key field at `base`, collecting wildcard captures.
KeyMatch matchKey(std::string_view data, std::size_t base, int keyWidth, std::string_view search,
                  std::vector<std::string>& captures) {
  std::size_t pos = 0;
  for (int i = 0; i < keyWidth; ++i) {
    if (base + i >= data.size()) return KeyMatch::EndOfFile;
    const char b = data[base + i];
    if (b == '\0' || b == kPad) return KeyMatch::Match;
    if (b == '%') {
      // The stop character is the next byte and counts as one of the key's.
      ++i;
      if (base + i >= data.size()) return KeyMatch::EndOfFile;
      const char stop = data[base + i];
      if (captures.size() < kMaxCaptures) {
        std::string capture;
        while (pos < search.size() && search[pos] != stop && capture.size() < kMaxCaptureLength)
          capture += search[pos++];
        captures.push_back(capture);
      }
      ++pos;
      continue;
    }
    if (pos >= search.size() || search[pos] != b) return KeyMatch::Differs;
    ++pos;
  }
  return KeyMatch::Match;
}

}  // namespace

DatabaseMatch lookupRecord(std::string_view data, int keyWidth, int valueWidth, std::string_view search) {
  DatabaseMatch out;
  if (keyWidth < 1 || valueWidth < 1) return out;
  const std::size_t recordSize = static_cast<std::size_t>(keyWidth) + static_cast<std::size_t>(valueWidth);
  for (std::size_t base = 0;; base += recordSize) {
    std::vector<std::string> captures;
    const KeyMatch key = matchKey(data, base, keyWidth, search, captures);
    if (key == KeyMatch::EndOfFile) return out;
    if (key == KeyMatch::Differs) continue;

    const std::size_t start = base + static_cast<std::size_t>(keyWidth);
    if (start > data.size()) {
      out.result = DatabaseMatch::Result::ValueMissing;
      return out;
    }
    std::size_t next = 0;
    for (std::size_t i = start; i < data.size() && i < start + static_cast<std::size_t>(valueWidth); ++i) {
      const char b = data[i];
      if (b == '\0' || b == kPad) break;
      if (b == '%') {
        if (next < captures.size()) out.value += captures[next];
        ++next;
      } else {
        out.value += b;
      }
    }
    out.result = DatabaseMatch::Result::Found;
    return out;
  }
}

std::string formatRecord(std::string_view key, std::string_view value, int keyWidth, int valueWidth) {
  const std::size_t keyRoom = static_cast<std::size_t>(keyWidth - 1);
  const std::size_t valueRoom = static_cast<std::size_t>(valueWidth - 3);
  std::string record(key.substr(0, keyRoom));
  record.append(keyRoom - record.size(), kPad);
  record += ',';
  record += value.substr(0, valueRoom);
  record.append(keyRoom + 1 + valueRoom - record.size(), kPad);
  record += "`\r\n";
  return record;
}

}  // namespace mv
