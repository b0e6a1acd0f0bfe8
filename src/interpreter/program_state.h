// The program-wide run-time state, grouped by the subsystem that owns it and
// owned by one ProgramState the app creates. Names follow the program's
// globals so each can be traced to the behaviour that uses it.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop.h"

namespace mv {

// Interpreter run state; touched only on the GUI thread. A step's own
// outcome (chain, stay pending) is its handler's return value.
struct RunState {
  bool running = false;
  int phase = 0;        // 1 while a step executes inside a tick
  int wdelay = 0;       // ms left of a delay step
  int waitcounter = 0;  // ticks the pending step has waited
};

// Lock-on offset and the stored pixel box of the pixel waits.
struct LockOnState {
  int lockx = 0;
  int locky = 0;
  int bbx1 = 0, bby1 = 0, bbx2 = 0, bby2 = 0;
  int bbwidth = 0;  // also marks the pending step's box as loaded
  int bbheight = 0;
  std::vector<int> bbox;
};

// Insert-key capture state and the editor's write-back switch.
struct CaptureState {
  bool mouse_seek = false;
  int waitpixels = 0;  // 0, 1 or 2
  Point topLeft;       // the square's top-left corner, once taken
  std::string program;
};

struct ProgramState {
  RunState run;
  LockOnState lockOn;
  CaptureState capture;
  bool canUpdate = true;  // editor changes are written back into the step
};

// Holds the editor's write-back off while the program itself changes the
// editor; restores the previous setting, so holds nest.
class WriteBackHold {
 public:
  explicit WriteBackHold(ProgramState& state) : state_(state), previous_(state.canUpdate) {
    state_.canUpdate = false;
  }
  ~WriteBackHold() { state_.canUpdate = previous_; }
  WriteBackHold(const WriteBackHold&) = delete;
  WriteBackHold& operator=(const WriteBackHold&) = delete;

 private:
  ProgramState& state_;
  bool previous_;
};

}  // namespace mv
