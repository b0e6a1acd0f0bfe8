// The window's icon: the same picture the desktop entry installs, compiled
// into the binary so the window shows it wherever the program runs from.
#pragma once

#include <wx/icon.h>

namespace mv {

wxIcon windowIcon();

}  // namespace mv
