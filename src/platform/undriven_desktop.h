// The desktop of a session whose compositor no backend drives: the window
// still opens to edit and save scripts, every operation does nothing or
// answers empty, and cannotDrive() says why.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace mv {

// `reason`: one line naming the desktop and what Macrovane drives instead.
std::unique_ptr<Desktop> undrivenDesktop(std::string reason);

}  // namespace mv
