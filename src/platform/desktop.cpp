// Desktop operations shared by every backend, built on the virtual ones.
#include "platform/desktop.h"

namespace mv {

WindowId Desktop::findWindow(const char* windowClass, const char* title) {
  for (WindowId w : topLevelWindows()) {
    if (windowClass && windowClass != this->windowClass(w)) continue;
    if (title && title != windowTitle(w)) continue;
    return w;
  }
  return 0;
}

}  // namespace mv
