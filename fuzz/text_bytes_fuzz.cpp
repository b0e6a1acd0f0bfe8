// Fuzzes the byte/text conversion of the window: any bytes become a text wx
// can encode (checked with wx's own UTF-8 converter) and come back unchanged.
// Any wx assertion on the way is a finding.
#include <wx/debug.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/text_bytes.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

void trapAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&) { std::abort(); }

const bool handlerInstalled = (wxSetAssertHandler(trapAssertion), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const wxString text = mv::toWx(bytes);
  check(mv::fromWx(text) == bytes);
  for (wxUniChar c : text) {
    const wxUint32 v = c.GetValue();
    check(v != 0 && !(v >= 0xD800 && v <= 0xDFFF) && v <= 0x10FFFF);
  }
  // What GTK gets: wx's strict UTF-8 of the text, which must decode to it again.
  const wxScopedCharBuffer utf8 = text.utf8_str();
  check(utf8.length() >= text.length());
  check(wxString::FromUTF8(utf8.data(), utf8.length()) == text);
  return 0;
}
