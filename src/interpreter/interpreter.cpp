// The run loop. The script list's selection is the program counter: every
// pass reads the selected line again, runs it and moves the selection.
#include "interpreter/interpreter.h"

#include <chrono>

#include "interpreter/script_line.h"

namespace mv {

namespace {

// A Fast play chain that has run this long lets the event loop have a turn,
// so a tight loop keeps the window responsive and Stop works.
constexpr auto kChainSlice = std::chrono::milliseconds(20);

const char kClipboardItem[] = "clipboard=contains clipboard data";

}  // namespace

Interpreter::Interpreter(ProgramState& state, Controls& controls, Desktop& desktop,
                         std::span<const Command> commands)
    : state_(state), controls_(controls), desktop_(desktop), sk_(desktop), commands_(commands) {}

void Interpreter::run() {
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
  if (controls_.scriptList().count() > 0) state_.run.running = true;
}

void Interpreter::stop() {
  state_.run.phase = 0;
  state_.run.running = false;
  controls_.setStatus("Stoped");
  state_.lockOn.bbwidth = 0;
  state_.run.waitcounter = 0;
}

void Interpreter::tick() {
  if (handOver_) handOver_();
  if (capturePrompt_) capturePrompt_();
  RunState& run = state_.run;
  if (run.wdelay != 0) {
    run.wdelay = run.wdelay - 100 < 0 ? 0 : run.wdelay - 100;
    return;
  }
  runSteps();
}

void Interpreter::continueChain() {
  if (chainPending_) runSteps();
}

void Interpreter::runSteps() {
  chainPending_ = false;
  RunState& run = state_.run;
  if (!run.running || run.phase != 0) return;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    executeSelectedStep();
    if (!controls_.fastPlay()) run.chainNext = false;
    if (!(run.running && run.phase == 0 && run.chainNext)) return;
    if (std::chrono::steady_clock::now() - start >= kChainSlice) {
      chainPending_ = true;
      controls_.requestChainContinuation();
      return;
    }
  }
}

void Interpreter::executeSelectedStep() {
  RunState& run = state_.run;
  ListControl& script = controls_.scriptList();
  run.chainNext = false;
  run.stillWaiting = false;
  run.phase = 1;
  state_.capture.mouse_seek = false;

  int index = script.selection();
  controls_.setStatus("Running Step:" + std::to_string(index));
  if (index < 0) {
    // Nothing selected: wait for a selection rather than block the run.
    run.phase = 0;
    return;
  }

  std::string line = script.item(index);
  while (isMarkerLine(line)) {
    if (index != script.count() - 1) {
      script.select(++index);
      line = script.item(index);
    } else {
      run.running = false;
      run.phase = 0;
      line.clear();
    }
  }

  if (line.find('(') == std::string::npos) {
    if (line.empty()) {
      finish();
    } else {
      controls_.errorBox("Unrecognized Command - " + line);
      run.running = false;
      run.phase = 0;
      controls_.setStatus("Stoped at Step:" + std::to_string(index));
    }
    return;
  }

  const std::string name = commandName(line);
  const std::string args = argumentText(line);
  const Command* command = findCommand(name);
  if (!command) {
    controls_.errorBox("Unrecognized Command - " + name);
    run.running = false;
    run.phase = 0;
    controls_.setStatus("Stoped at Step:" + std::to_string(index));
    run.waitcounter = 0;
    completeStep();
    return;
  }

  command->handler(*this, Step{name, args, index});
  if (run.stillWaiting) {
    run.phase = 0;
    return;
  }
  completeStep();
}

const Command* Interpreter::findCommand(const std::string& name) const {
  for (const Command& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

void Interpreter::completeStep() {
  ListControl& script = controls_.scriptList();
  const int index = script.selection();
  if (index == script.count() - 1) {
    finish();
  } else {
    script.select(index + 1);
    state_.run.phase = 0;
    state_.run.waitcounter = 0;
    state_.lockOn.bbwidth = 0;
  }
}

void Interpreter::finish() {
  state_.run.running = false;
  state_.run.phase = 0;
  controls_.setStatus("Finished");
  clearEditor();
  state_.run.waitcounter = 0;
  state_.lockOn.bbwidth = 0;
}

void Interpreter::clearEditor() {
  state_.canUpdate = false;
  controls_.setEditorText("");
  state_.canUpdate = true;
}

void Interpreter::errorStop(const std::string& boxText, const std::string& status) {
  controls_.errorBox(boxText);
  state_.run.running = false;
  state_.run.phase = 0;
  controls_.setStatus(status);
  state_.run.waitcounter = 0;
  state_.lockOn.bbwidth = 0;
}

}  // namespace mv
