// Script texts are bytes; wx controls hold Unicode. UTF-8 is shown as text,
// and any other byte (NUL included) travels through a private-use character,
// so a list item gives back exactly the bytes it was given.
#pragma once

#include <wx/string.h>

#include <string>

namespace mv {

wxString toWx(const std::string& bytes);
std::string fromWx(const wxString& text);

}  // namespace mv
