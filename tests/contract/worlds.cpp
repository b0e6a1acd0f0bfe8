// The worlds of this build.
#include "desktop_world.h"

namespace mv::testing {

std::unique_ptr<DesktopWorld> makeSimWorld();
std::unique_ptr<DesktopWorld> makeX11World();
std::unique_ptr<DesktopWorld> makeWlrootsWorld();
std::unique_ptr<DesktopWorld> makeGnomeWorld();
std::unique_ptr<DesktopWorld> makeGnomeShellWorld();
std::unique_ptr<DesktopWorld> makeKdeWorld();

std::vector<std::string> worldNames() { return {"sim", "x11", "wlroots", "gnome", "gnomeshell", "kde"}; }

std::unique_ptr<DesktopWorld> makeWorld(const std::string& name) {
  if (name == "sim") return makeSimWorld();
  if (name == "x11") return makeX11World();
  if (name == "wlroots") return makeWlrootsWorld();
  if (name == "gnome") return makeGnomeWorld();
  if (name == "gnomeshell") return makeGnomeShellWorld();
  if (name == "kde") return makeKdeWorld();
  return nullptr;
}

}  // namespace mv::testing
