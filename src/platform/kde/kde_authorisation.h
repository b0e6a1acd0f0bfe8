// KWin's trust in a program: its restricted interfaces (fake input, the
// window list, screenshots) go only to an executable that a desktop entry
// names in Exec= and grants them. The installed entry does; a binary
// elsewhere gets an entry of the user's own, written on request.
#pragma once

#include <string>

namespace mv {

// The keys a desktop entry carries to grant what Macrovane uses.
extern const char* const kKWinInterfacesKey;
extern const char* const kKWinDbusInterfacesKey;

// A desktop entry for the executable at `path` (absolute), granting it.
// Empty when the path cannot stand in an Exec= line (a control character).
std::string kwinEntryText(const std::string& path);

// One line for a user whose KWin refuses this binary: what to run.
std::string notAuthorisedMessage();

// Writes the user's entry for this binary ($XDG_DATA_HOME/applications,
// else ~/.local/share/applications), replacing an older one for the same
// path. False with a one-line reason; `written` names the file.
bool writeKWinEntry(std::string& written, std::string& whyNot);

}  // namespace mv
