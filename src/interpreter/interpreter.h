// The run loop: Run, Run from, Stop and the 100 ms tick that executes the
// selected script line, dispatches it by name through the command table and
// acts on the outcome its handler returns. Also the one error stop.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "interpreter/command.h"
#include "interpreter/controls.h"
#include "interpreter/macro_playback.h"
#include "interpreter/program_state.h"
#include "platform/desktop.h"
#include "sendkeys/send_keys.h"

namespace mv {

class Interpreter {
 public:
  // `commands`: the dispatch table, in the order names are compared.
  Interpreter(ProgramState& state, Controls& controls, Desktop& desktop, std::span<const Command> commands);
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  void run();      // button "Run"
  void runFrom();  // button "Run from"
  void stop();     // button "Stop"
  void tick();     // every 100 ms
  // Goes on with a Fast play chain that yielded to the event loop.
  void continueChain();

  // Shows an error box, then stops the run with `status` on the status line.
  // Every stop with an error goes through here.
  void errorStop(const std::string& boxText, const std::string& status);
  // An error stop whose status names only the step: "Stoped at Step:N".
  void errorStopAtStep(const std::string& boxText, int index);
  // The two stops every layer words the same way.
  void unknownVariableStop(std::string_view name);
  // `noun` is how the message spells "expression" (if spells it "expresion").
  void invalidExpressionStop(std::string_view expression, std::string_view noun = "expression");

  // Tick stages owned by recording and capture; empty until set.
  void setRecordingHandOver(std::function<void()> f) { handOver_ = std::move(f); }
  void setCapturePrompt(std::function<void()> f) { capturePrompt_ = std::move(f); }
  // Called by Run right after it resets the variables, so a caller can add its own.
  void setAfterReset(std::function<void()> f) { afterReset_ = std::move(f); }
  // The playback that message and trail steps start; Run, Run from and Stop
  // end it, and its normal end resumes a run paused for it. None until set.
  void setPlayback(MacroPlayback* playback);
  MacroPlayback* playback() { return playback_; }
  // A run paused for its playback goes on (on the line its step completed
  // to); a run that finished or stopped stays as it is.
  void resumeAfterPlayback();
  // Asked at every tick and after every key a step types: true once for each
  // press of the stop key, which stops a run or a playback as Stop does.
  void setStopKey(std::function<bool()> pressed) { stopKey_ = std::move(pressed); }

  ProgramState& state() { return state_; }
  Controls& controls() { return controls_; }
  Desktop& desktop() { return desktop_; }
  // The program's one keystroke synthesiser; its delays last as long as it.
  CSendKeys& sendKeys() { return sk_; }

 private:
  // True, with the reason on the status line, where the desktop cannot be driven.
  bool refusedByDesktop();
  void runSteps();
  // Runs the selected line (markers skipped); `index` is the line it ran.
  StepOutcome executeSelectedStep(int& index);
  StepOutcome dispatch(const std::string& line, int index);
  // Acts on the outcome of the step at `index`; true when the next step runs
  // in this same tick.
  bool afterStep(StepOutcome outcome, int index);
  void completeStep();
  void pauseForPlayback();
  void finish();
  void endPlayback();
  void pollStopKey();
  void resetStepCounters();
  const Command* findCommand(std::string_view name) const;

  ProgramState& state_;
  Controls& controls_;
  Desktop& desktop_;
  CSendKeys sk_;
  std::span<const Command> commands_;
  std::function<void()> handOver_;
  std::function<void()> capturePrompt_;
  std::function<void()> afterReset_;
  std::function<bool()> stopKey_;
  MacroPlayback* playback_ = nullptr;
  bool chainPending_ = false;
  bool stepInProgress_ = false;
  // Counts presses of Run, Run from and Stop, so a step can tell that the
  // user took the run in hand while it worked.
  unsigned runControl_ = 0;
  unsigned runControlAtStepStart_ = 0;
};

}  // namespace mv
