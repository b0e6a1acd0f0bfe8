// The one place that names the desktop backends: start-up asks it for the
// backend to use, by --desktop or by what the session offers, before the
// toolkit starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_backend.h"

namespace mv {

// The names --desktop accepts.
const std::vector<std::string>& desktopNames();

// `forced` empty: the session's own desktop. Null and a one-line reason
// when the backend cannot start (or `forced` names none). `notice`: one
// line for the user at start when the desktop chosen reaches less than the
// session shows: only X11 windows, through XWayland, or nothing at all (a
// compositor no backend drives; its Desktop's cannotDrive() says why).
std::unique_ptr<DesktopBackend> prepareDesktop(const std::string& forced, std::string& whyNot,
                                               std::string& notice);

// Writes the user's desktop entry that lets KDE's KWin trust this binary;
// `written` names it. False with a one-line reason.
bool writeKdeAuthorisation(std::string& written, std::string& whyNot);

}  // namespace mv
