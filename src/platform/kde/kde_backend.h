// The KDE Plasma backend as start-up sees it: KWin reached and its
// restricted interfaces granted before the toolkit starts, so that a
// session where KWin refuses Macrovane can say why.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop_backend.h"

namespace mv {

// Whether the Wayland compositor of this session is KWin.
bool kdeDesktopOffered();

// Null and a one-line reason (what to do included) when KWin cannot be
// driven from this program.
std::unique_ptr<DesktopBackend> prepareKdeBackend(std::string& whyNot);

}  // namespace mv
