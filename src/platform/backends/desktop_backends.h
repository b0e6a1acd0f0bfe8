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
// when the backend cannot start (or `forced` names none).
std::unique_ptr<DesktopBackend> prepareDesktop(const std::string& forced, std::string& whyNot);

}  // namespace mv
