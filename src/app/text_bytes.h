// Script texts are bytes; wx controls hold Unicode. Valid UTF-8 is shown as
// text; any other byte (NUL included) travels through a private-use
// character, so a control gives back exactly the bytes it was given.
#pragma once

#include <wx/string.h>

#include <string>

namespace mv {

// Every byte sequence gives a text of Unicode scalar values without NUL.
wxString toWx(const std::string& bytes);
// The inverse of toWx: fromWx(toWx(b)) == b for all bytes b.
std::string fromWx(const wxString& text);

}  // namespace mv
