// One UTF-8 sequence, decoded from a byte string or encoded onto one: script
// texts stay bytes until a character is typed or shown in the window.
#pragma once

#include <string>

namespace mv {

// Length (2-4) of the valid multi-byte UTF-8 sequence at `p`, storing its
// code point; 0 when `p` does not start one (overlong forms, surrogates and
// values above U+10FFFF are not valid). `p` is NUL-terminated.
int decodeUtf8Sequence(const unsigned char* p, char32_t& codePoint);

// Appends the 1-4 bytes of `codePoint` (at most U+1FFFFF).
void appendUtf8(char32_t codePoint, std::string& out);

}  // namespace mv
