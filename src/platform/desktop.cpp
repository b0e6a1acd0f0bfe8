// Desktop operations built on the interface, shared by every backend.
#include "platform/desktop.h"

namespace mv {

WindowId findWindow(Desktop& desktop, const char* windowClass, const char* title) {
  for (WindowId w : desktop.topLevelWindows()) {
    if (windowClass && windowClass != desktop.windowClass(w)) continue;
    if (title && title != desktop.windowTitle(w)) continue;
    return w;
  }
  return 0;
}

}  // namespace mv
