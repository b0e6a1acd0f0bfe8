// Bringing a top-level window to the front by exact, then contained, title
// or class.
#include "sendkeys/send_keys.h"

namespace mv {

namespace {

// Whether `text`, as read into a window-text buffer, contains `part`.
bool windowTextContains(std::string text, const std::string& part) {
  if (text.size() > CSendKeys::kWindowTextSize) text.resize(CSendKeys::kWindowTextSize);
  return text.find(part) != std::string::npos;
}

}  // namespace

bool CSendKeys::AppActivate(WindowId window) {
  if (window == 0) return false;
  return desktop_.activateWindow(window);
}

bool CSendKeys::AppActivate(const char* title, const char* windowClass) {
  const WindowId exact = findWindow(desktop_, windowClass, title);
  if (exact != 0) return AppActivate(exact);
  if (!title && !windowClass) return false;
  WindowSearch record{title ? title : "", windowClass ? windowClass : "", 0};
  for (WindowId w : desktop_.topLevelWindows())
    if (!enumwindowsProc(w, record)) break;
  return AppActivate(record.found);
}

bool CSendKeys::enumwindowsProc(WindowId window, WindowSearch& record) {
  const bool byClass =
      !record.windowClass.empty() && windowTextContains(desktop_.windowClass(window), record.windowClass);
  const bool byTitle =
      !record.title.empty() && windowTextContains(desktop_.windowTitle(window), record.title);
  if (!byClass && !byTitle) return true;
  record.found = window;
  return false;
}

}  // namespace mv
