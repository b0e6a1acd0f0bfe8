// The GNOME backend as start-up sees it: mutter's session opened before the
// toolkit starts, so that a session without it can fall back to X11; the
// toolkit then runs as a Wayland client of mutter.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop_backend.h"

namespace mv {

// Whether the session bus offers mutter's remote desktop.
bool gnomeDesktopOffered();
// Null and a one-line reason when no mutter of this session lets us in.
// `notice`: how to turn on our GNOME Shell extension, where it is off.
std::unique_ptr<DesktopBackend> prepareGnomeBackend(std::string& whyNot, std::string& notice);

}  // namespace mv
