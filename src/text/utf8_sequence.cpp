// One UTF-8 sequence to a code point, refusing every ill-formed sequence.
#include "text/utf8_sequence.h"

namespace mv {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length announced by a lead byte, 0 when it cannot lead a sequence.
int sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Range allowed for the second byte; it excludes overlong forms, UTF-16
// surrogates and code points above U+10FFFF.
bool secondByteAllowed(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
  if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
  if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
  return isContinuation(second);
}

}  // namespace

int decodeUtf8Sequence(const unsigned char* p, char32_t& codePoint) {
  const int length = sequenceLength(p[0]);
  if (length == 0 || !secondByteAllowed(p[0], p[1])) return 0;
  for (int i = 2; i < length; ++i)
    if (!isContinuation(p[i])) return 0;
  static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t value = p[0] & kLeadMask[length];
  for (int i = 1; i < length; ++i) value = (value << 6) | (p[i] & 0x3Fu);
  codePoint = value;
  return length;
}

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace mv
