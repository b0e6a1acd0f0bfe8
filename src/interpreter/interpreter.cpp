// The run loop. The script list's selection is the program counter: every
// pass reads the selected line again, runs it and moves the selection.
#include "interpreter/interpreter.h"

#include <algorithm>
#include <utility>

#include "interpreter/script_line.h"
#include "interpreter/variable_store.h"

namespace mv {

namespace {

// A Fast play chain that has run this long lets the event loop have a turn,
// so a tight loop keeps the window responsive and Stop works.
constexpr std::uint32_t kChainSliceMs = 20;

const char kClipboardItem[] = "clipboard=contains clipboard data";

}  // namespace

Interpreter::Interpreter(ProgramState& state, Controls& controls, Desktop& desktop,
                         std::span<const Command> commands)
    : state_(state), controls_(controls), desktop_(desktop), sk_(desktop), commands_(commands) {
  // Stop, Run or Run from pressed while a step types ends the typing. Keys
  // typed into the window itself reach it before the next one is sent.
  sk_.setMessagePump([this] {
    if (controls_.hasKeyboardFocus()) desktop_.syncInput();
    controls_.pumpUserInput();
    pollStopKey();
    return runControl_ == runControlAtStepStart_;
  });
}

void Interpreter::setPlayback(MacroPlayback* playback) {
  if (playback_) playback_->setNormalEndHandler(nullptr);
  playback_ = playback;
  if (playback_) playback_->setNormalEndHandler([this] { resumeAfterPlayback(); });
}

void Interpreter::resumeAfterPlayback() {
  RunState& run = state_.run;
  const int line = std::exchange(run.resumeLine, -1);
  ListControl& script = controls_.scriptList();
  if (line < 0 || run.running || script.count() == 0) return;
  // A Delete of the last lines meanwhile leaves the last line, as Delete selects it.
  script.select(std::min(line, script.count() - 1));
  run.running = true;
}

void Interpreter::run() {
  if (refusedByDesktop()) return;
  ++runControl_;
  endPlayback();
  ListControl& variables = controls_.variableList();
  variables.clear();
  variables.insert(0, kClipboardItem);
  if (afterReset_) afterReset_();
  state_.lockOn.lockx = 0;
  state_.lockOn.locky = 0;
  controls_.setLockOnLabel("Lock on 0,0");
  ListControl& script = controls_.scriptList();
  if (script.count() == 0) return;
  script.select(0);
  state_.run.running = true;
}

void Interpreter::runFrom() {
  if (refusedByDesktop()) return;
  ++runControl_;
  endPlayback();
  if (controls_.scriptList().count() > 0) state_.run.running = true;
}

// On a desktop nothing reaches, a run would end "Finished" having sent
// every key to nowhere: it does not start, and the status says why.
bool Interpreter::refusedByDesktop() {
  const Refusal refused = desktop_.cannotDrive();
  if (refused) controls_.setStatus("Cannot run: " + refused->reason);
  return refused.has_value();
}

void Interpreter::stop() {
  ++runControl_;
  endPlayback();
  state_.run.phase = 0;
  state_.run.running = false;
  controls_.setStatus("Stoped");
  resetStepCounters();
}

// Whatever Run, Run from or Stop then does, no run waits for a playback.
void Interpreter::endPlayback() {
  if (playback_) playback_->endPlayback();
  state_.run.resumeLine = -1;
}

// The stop key works only on a run or a playback; otherwise (while
// recording, say) a press of it is left to its other meanings.
void Interpreter::pollStopKey() {
  if (!stopKey_ || !stopKey_()) return;
  if (!state_.run.running && !(playback_ && playback_->playing())) return;
  stop();
  controls_.setStatus("Stoped by the Pause key");
}

void Interpreter::tick() {
  pollStopKey();
  if (handOver_) handOver_();
  if (capturePrompt_) capturePrompt_();
  RunState& run = state_.run;
  if (run.wdelay != 0) {
    // Compared before subtracting: wdelay may be as low as INT_MIN.
    run.wdelay = run.wdelay < 100 ? 0 : run.wdelay - 100;
    return;
  }
  runSteps();
}

void Interpreter::continueChain() {
  if (chainPending_) runSteps();
}

// The road of a step: execute, then one switch over its outcome decides
// whether the next step follows in this tick.
void Interpreter::runSteps() {
  chainPending_ = false;
  RunState& run = state_.run;
  // A step waiting for a box lets ticks in; they start no step, even when
  // Stop then Run from cleared its phase meanwhile.
  if (!run.running || run.phase != 0 || stepInProgress_) return;
  const std::uint32_t start = desktop_.tickCount();
  for (;;) {
    int index = -1;
    stepInProgress_ = true;
    runControlAtStepStart_ = runControl_;
    const StepOutcome outcome = executeSelectedStep(index);
    const int stepLine = run.stepLine;
    const bool nextLineChosen = run.nextLineChosen;
    run.stepLine = -1;
    run.nextLineChosen = false;
    bool chain = false;
    if (runControl_ != runControlAtStepStart_ && run.running) {
      // A run started afresh during the step (Run, Run from) already chose
      // the line to run next: the step's outcome no longer moves the selection.
      run.phase = 0;
    } else if (nextLineChosen) {
      // So did a Delete, New or Open: the step neither runs again nor
      // passes over the line the edit selected.
      run.phase = 0;
      resetStepCounters();
      if (outcome == StepOutcome::pause) pauseForPlayback();
    } else {
      // The user moved the step or inserted lines above it meanwhile: the
      // run goes on after the step where it now stands.
      if (stepLine >= 0 && stepLine != index && outcome != StepOutcome::wait &&
          outcome != StepOutcome::halt) {
        index = stepLine;
        controls_.scriptList().select(index);
      }
      chain = afterStep(outcome, index);
    }
    stepInProgress_ = false;
    if (!chain) return;
    if (desktop_.tickCount() - start >= kChainSliceMs) {
      chainPending_ = true;
      controls_.requestChainContinuation();
      return;
    }
  }
}

bool Interpreter::afterStep(StepOutcome outcome, int index) {
  RunState& run = state_.run;
  switch (outcome) {
    case StepOutcome::complete:
      completeStep();
      return false;
    case StepOutcome::chainNext:
      completeStep();
      return run.running && controls_.fastPlay();
    case StepOutcome::wait:
    case StepOutcome::halt:
      run.phase = 0;
      return false;
    case StepOutcome::repeat:
      controls_.scriptList().select(index);
      run.phase = 0;
      resetStepCounters();
      return false;
    case StepOutcome::pause:
      completeStep();
      if (run.running) pauseForPlayback();
      return false;
  }
  return false;
}

StepOutcome Interpreter::executeSelectedStep(int& index) {
  ListControl& script = controls_.scriptList();
  index = script.selection();
  // Nothing selected: the run waits for a selection, and until then leaves
  // the status line and an armed capture as the user has them.
  if (index < 0) return StepOutcome::wait;

  // A step runs: no run waits for a playback any more.
  state_.run.resumeLine = -1;
  state_.run.phase = 1;
  state_.capture.mouse_seek = false;
  controls_.setStatus("Running Step:" + std::to_string(index));

  std::string line = script.item(index);
  while (isMarkerLine(line)) {
    if (index == script.count() - 1) {
      line.clear();
      break;
    }
    script.select(++index);
    line = script.item(index);
  }

  if (line.empty()) {
    finish();
    return StepOutcome::halt;
  }
  state_.run.stepLine = index;
  if (line.find('(') == std::string::npos) {
    errorStopAtStep("Unrecognized Command - " + line, index);
    return StepOutcome::halt;
  }
  return dispatch(line, index);
}

StepOutcome Interpreter::dispatch(const std::string& line, int index) {
  const std::string name = commandName(line);
  const Command* command = findCommand(name);
  if (!command) {
    // The bad line is passed over, so Run from goes on after it.
    errorStopAtStep("Unrecognized Command - " + name, index);
    return StepOutcome::complete;
  }
  const std::string args = argumentText(line);
  return command->handler(*this, Step{name, args, index});
}

const Command* Interpreter::findCommand(std::string_view name) const {
  for (const Command& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

// The run waits for its playback and goes on from the line selected now.
void Interpreter::pauseForPlayback() {
  state_.run.running = false;
  state_.run.resumeLine = controls_.scriptList().selection();
}

// Moves the selection past the current step, or ends the run with
// "Finished" on the last line.
void Interpreter::completeStep() {
  ListControl& script = controls_.scriptList();
  const int index = script.selection();
  if (index == script.count() - 1) {
    finish();
  } else {
    script.select(index + 1);
    state_.run.phase = 0;
    resetStepCounters();
  }
}

void Interpreter::finish() {
  state_.run.running = false;
  state_.run.phase = 0;
  controls_.setStatus("Finished");
  WriteBackHold hold(state_);
  controls_.setEditorText("");
  resetStepCounters();
}

void Interpreter::resetStepCounters() {
  state_.run.waitcounter = 0;
  state_.lockOn.bbwidth = 0;
}

void Interpreter::errorStop(const std::string& boxText, const std::string& status) {
  controls_.errorBox(boxText);
  state_.run.running = false;
  state_.run.phase = 0;
  controls_.setStatus(status);
  resetStepCounters();
}

void Interpreter::errorStopAtStep(const std::string& boxText, int index) {
  errorStop(boxText, "Stoped at Step:" + std::to_string(index));
}

void Interpreter::unknownVariableStop(std::string_view name) {
  errorStop(invalidNameText(name), "Stoped - error " + std::string(name) + " is not a valid variable");
}

void Interpreter::invalidExpressionStop(std::string_view expression, std::string_view noun) {
  const std::string what = std::string(expression) + " is not a valid " + std::string(noun);
  errorStop(what, "Stoped - error " + what);
}

}  // namespace mv
