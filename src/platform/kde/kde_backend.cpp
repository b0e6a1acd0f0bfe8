// Start-up on KDE Plasma's KWin.
#include "platform/kde/kde_backend.h"

namespace mv {

bool kdeDesktopOffered() { return false; }

std::unique_ptr<DesktopBackend> prepareKdeBackend(std::string& whyNot) {
  whyNot = "KWin is not supported yet";
  return nullptr;
}

}  // namespace mv
