// The program-wide run-time state, grouped by the subsystem that owns it and
// owned by one ProgramState the app creates. Names follow the program's
// globals so each can be traced to the behaviour that uses it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/event_list.h"
#include "platform/desktop.h"

namespace mv {

// Interpreter run state; touched only on the GUI thread. A step's own
// outcome (chain, stay pending) is its handler's return value.
struct RunState {
  bool running = false;
  int phase = 0;        // 1 while a step executes inside a tick
  int wdelay = 0;       // ms left of a delay step
  int waitcounter = 0;  // ticks the pending step has waited

  // While a step works (typing, a box open) the user may edit the script:
  // the step's line is followed through insertions and moves, and a Delete,
  // New or Open leaves the selection it makes as the line to run next.
  int stepLine = -1;  // -1 between steps
  bool nextLineChosen = false;
  // The line a run paused for its playback goes on from when the playback
  // ends normally, followed through edits as the step's line is; -1 when no
  // run waits. The selection may change meanwhile (a played click on the
  // script list, say): it is not where the run goes on.
  int resumeLine = -1;
  void lineInserted(int at) {
    if (stepLine >= 0 && at <= stepLine) ++stepLine;
    if (resumeLine >= 0 && at <= resumeLine) ++resumeLine;
  }
  // A removed resume line leaves the line after it to go on from.
  void lineRemoved(int at) {
    if (resumeLine >= 0 && at < resumeLine) --resumeLine;
  }
  void linesSwapped(int a, int b) {
    swapped(stepLine, a, b);
    swapped(resumeLine, a, b);
  }
  void nextLineChosenByEdit() {
    if (stepLine >= 0) nextLineChosen = true;
  }

 private:
  static void swapped(int& line, int a, int b) {
    if (line == a)
      line = b;
    else if (line == b)
      line = a;
  }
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

// Recording state. The record thread reads the flags and appends to the
// event list while the GUI thread writes them, so each is atomic.
struct RecordingState {
  std::atomic<bool> recording{false};
  std::atomic<std::uint32_t> start_time_recorder{0};
  // The left button is down, as the record and playback hooks saw it.
  std::atomic<bool> mouseDown{false};
  std::atomic<bool> onlyRecordMouseMovementWhenClicked{true};
  std::atomic<bool> recordMouseWhenScreenChanges{true};
  std::atomic<bool> macroFastWhenNotClicked{true};
  // Set when a recording starts: the record hook forgets the move it holds.
  std::atomic<bool> dropHeldMove{false};
  // The user pressed the stop key (seen on the record thread).
  std::atomic<bool> stopKeyPressed{false};
  EventList eventsList;
  // The script line the hand-over last wrote a left press into, and its
  // text, while no release has followed (GUI thread): the press of the
  // click on the button that stops the recording.
  int pressLine = -1;
  std::string pressLineText;

  // Ends a recording and empties the list at once, so that no event the
  // record thread is still storing gets into what the list holds next.
  void stopRecordingAndClear() { eventsList.switchOffAndClear(recording); }
};

struct ProgramState {
  RunState run;
  LockOnState lockOn;
  CaptureState capture;
  RecordingState recording;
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
