// Screen pixels on KWin: org.kde.KWin.ScreenShot2 captures just the area
// asked for and writes its raw pixels into a pipe of ours.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace mv::kde {

class ScreenShots {
 public:
  // Null when the session bus cannot be reached.
  static std::unique_ptr<ScreenShots> connect(std::string& whyNot);
  ~ScreenShots();
  ScreenShots(const ScreenShots&) = delete;
  ScreenShots& operator=(const ScreenShots&) = delete;

  // Whether KWin lets this program capture (a desktop entry names it).
  bool allowed();

  // The rectangle, its part inside `screen` (left, top, right, bottom)
  // read in one capture; the rest reads as kInvalidColor, and so does all
  // of it when the capture fails. A capture that does not come within the
  // deadline reports the desktop lost. Takes no lock: any thread may call.
  ScreenSnapshot capture(int left, int top, int width, int height, int screenLeft, int screenTop,
                         int screenRight, int screenBottom);

 private:
  explicit ScreenShots(GDBusConnection* bus) : bus_(bus) {}
  GDBusConnection* bus_;
};

}  // namespace mv::kde
