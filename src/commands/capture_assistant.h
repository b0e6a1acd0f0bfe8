// The capture assistant: while a click, waitpixel, waitpixels or lockon step
// is armed, the status line shows the live mouse position, and the Insert key
// writes the position (and for pixel steps the screen colours) into the step
// through the step editor. Also the window lister.
#pragma once

#include "interpreter/controls.h"
#include "interpreter/program_state.h"
#include "platform/desktop.h"

namespace mv {

class CaptureAssistant {
 public:
  CaptureAssistant(ProgramState& state, Controls& controls, Desktop& desktop)
      : state_(state), controls_(controls), desktop_(desktop) {}

  void prompt();           // every tick
  void captureOnInsert();  // the Insert key reached the frame
  void listWindows();      // button "windows"

 private:
  void captureSquareCorner(const std::string& line, bool lockon, Point at);

  ProgramState& state_;
  Controls& controls_;
  Desktop& desktop_;
};

}  // namespace mv
