// Choosing the desktop backend.
#include "platform/backends/desktop_backends.h"

#include "platform/x11/x11_backend.h"

namespace mv {

const std::vector<std::string>& desktopNames() {
  static const std::vector<std::string> names = {"x11"};
  return names;
}

std::unique_ptr<DesktopBackend> prepareDesktop(const std::string& forced, std::string& whyNot) {
  if (forced.empty() || forced == "x11") return prepareX11Backend(whyNot);
  whyNot = "unknown desktop \"" + forced + "\"";
  return nullptr;
}

}  // namespace mv
