// Lossless conversion between script bytes and wx strings.
#include "app/text_bytes.h"

#include <wx/strconv.h>

namespace mv {

namespace {

// Maps each byte that is not valid UTF-8 to U+100000 + byte, and back.
const wxMBConvUTF8& byteConv() {
  static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
  return conv;
}

constexpr unsigned kNulStandIn = 0x100000;  // the private-use slot of byte 0

}  // namespace

wxString toWx(const std::string& bytes) {
  if (bytes.empty()) return wxString();
  wxString text(bytes.data(), byteConv(), bytes.size());
  // GTK cuts texts at NUL: carry it as its private-use stand-in.
  text.Replace(wxString(wxUniChar(0)), wxString(wxUniChar(kNulStandIn)));
  return text;
}

std::string fromWx(const wxString& text) {
  if (text.empty()) return std::string();
  wxString copy = text;
  copy.Replace(wxString(wxUniChar(kNulStandIn)), wxString(wxUniChar(0)));
  const wxScopedCharBuffer buf = copy.mb_str(byteConv());
  return std::string(buf.data(), buf.length());
}

}  // namespace mv
