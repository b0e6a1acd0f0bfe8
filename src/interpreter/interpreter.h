// The run loop: Run, Run from, Stop and the 100 ms tick that executes the
// selected script line, dispatches it by name through the command table,
// completes it, keeps it pending or stops the run with an error.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "interpreter/command.h"
#include "interpreter/controls.h"
#include "interpreter/program_state.h"
#include "platform/desktop.h"
#include "sendkeys/send_keys.h"

namespace mv {

class Interpreter {
 public:
  Interpreter(ProgramState& state, Controls& controls, Desktop& desktop,
              std::span<const Command> commands = commandTable());

  void run();      // button "Run"
  void runFrom();  // button "Run from"
  void stop();     // button "Stop"
  void tick();     // every 100 ms
  // Goes on with a Fast play chain that yielded to the event loop.
  void continueChain();

  // Moves the selection past the current step, or ends the run with
  // "Finished" on the last line.
  void completeStep();
  // Shows an error box, then stops the run with `status` on the status line.
  void errorStop(const std::string& boxText, const std::string& status);

  // Tick stages owned by recording and capture; empty until set.
  void setRecordingHandOver(std::function<void()> f) { handOver_ = std::move(f); }
  void setCapturePrompt(std::function<void()> f) { capturePrompt_ = std::move(f); }
  // Called by Run right after it resets the variables, so a caller can add its own.
  void setAfterReset(std::function<void()> f) { afterReset_ = std::move(f); }

  ProgramState& state() { return state_; }
  Controls& controls() { return controls_; }
  Desktop& desktop() { return desktop_; }
  // The program's one keystroke synthesiser; its delays last as long as it.
  CSendKeys& sendKeys() { return sk_; }

 private:
  void runSteps();
  void executeSelectedStep();
  void finish();
  void clearEditor();
  const Command* findCommand(const std::string& name) const;

  ProgramState& state_;
  Controls& controls_;
  Desktop& desktop_;
  CSendKeys sk_;
  std::span<const Command> commands_;
  std::function<void()> handOver_;
  std::function<void()> capturePrompt_;
  std::function<void()> afterReset_;
  bool chainPending_ = false;
};

}  // namespace mv
