// Lossless conversion between script bytes and wx strings. The strict UTF-8
// decoder of the text layer: wx's lenient one lets surrogates and values
// beyond U+10FFFF through, which wx then refuses to encode again.
#include "app/text_bytes.h"

#include <cstddef>

#include "text/utf8_sequence.h"

static_assert(sizeof(wchar_t) == 4, "wx strings hold whole code points");

namespace mv {

namespace {

// U+100000 + b stands for the raw byte b. The private-use slots themselves
// arrive escaped byte by byte, so the mapping stays one-to-one.
constexpr char32_t kByteBase = 0x100000;
constexpr char32_t kByteLast = kByteBase + 0xFF;

}  // namespace

wxString toWx(const std::string& bytes) {
  // NUL-terminated, as the decoder needs; an inner NUL ends no sequence.
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.c_str());
  const std::size_t n = bytes.size();
  std::wstring text;
  text.reserve(n);
  for (std::size_t i = 0; i < n;) {
    char32_t cp = s[i];
    std::size_t len = s[i] < 0x80 ? 1 : static_cast<std::size_t>(decodeUtf8Sequence(s + i, cp));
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
      appendUtf8(0xFFFD, bytes);  // not a character: cannot come from toWx or from GTK
    } else {
      appendUtf8(cp, bytes);
    }
  }
  return bytes;
}

}  // namespace mv
