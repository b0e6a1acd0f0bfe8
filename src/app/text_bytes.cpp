// Lossless conversion between script bytes and wx strings. Our own strict
// UTF-8 decoder: wx's lenient one lets surrogates and values beyond U+10FFFF
// through, which wx then refuses to encode again.
#include "app/text_bytes.h"

#include <cstddef>

static_assert(sizeof(wchar_t) == 4, "wx strings hold whole code points");

namespace mv {

namespace {

// U+100000 + b stands for the raw byte b. The private-use slots themselves
// arrive escaped byte by byte, so the mapping stays one-to-one.
constexpr char32_t kByteBase = 0x100000;
constexpr char32_t kByteLast = kByteBase + 0xFF;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at s (0 if there is none) and
// its code point, following the table of well-formed byte sequences.
std::size_t decode(const unsigned char* s, std::size_t n, char32_t& cp) {
  const unsigned char c = s[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (n < len || s[1] < lo || s[1] > hi) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if (!isContinuation(s[i])) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  return len;
}

void encode(char32_t cp, std::string& out) {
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

}  // namespace

wxString toWx(const std::string& bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::wstring text;
  text.reserve(n);
  for (std::size_t i = 0; i < n;) {
    char32_t cp = 0;
    std::size_t len = decode(s + i, n - i, cp);
    // GTK cuts texts at NUL, so NUL goes through its slot too.
    if (len > 0 && cp != 0 && (cp < kByteBase || cp > kByteLast)) {
      text += static_cast<wchar_t>(cp);
    } else {
      if (len == 0) len = 1;
      for (std::size_t k = 0; k < len; ++k) text += static_cast<wchar_t>(kByteBase + s[i + k]);
    }
    i += len;
  }
  return wxString(text);
}

std::string fromWx(const wxString& text) {
  std::string bytes;
  bytes.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const char32_t cp = static_cast<char32_t>((*it).GetValue());
    if (cp >= kByteBase && cp <= kByteLast) {
      bytes += static_cast<char>(cp - kByteBase);
    } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      encode(0xFFFD, bytes);  // not a character: cannot come from toWx or from GTK
    } else {
      encode(cp, bytes);
    }
  }
  return bytes;
}

}  // namespace mv
