// Decoding of one UTF-8 sequence in a byte string: script texts stay bytes
// until a character is typed or shown in the window.
#pragma once

namespace mv {

// Length (2-4) of the valid multi-byte UTF-8 sequence at `p`, storing its
// code point; 0 when `p` does not start one (overlong forms, surrogates and
// values above U+10FFFF are not valid). `p` is NUL-terminated.
int decodeUtf8Sequence(const unsigned char* p, char32_t& codePoint);

}  // namespace mv
