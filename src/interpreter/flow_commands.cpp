// goto, if and delay. The script selection is the program counter, so goto
// and if select a line and the ordinary completion moves past it.
#include "interpreter/flow_commands.h"

#include "interpreter/arguments.h"
#include "interpreter/interpreter.h"
#include "interpreter/script_line.h"
#include "interpreter/variable_store.h"

namespace mv {

std::string labelName(std::string_view line) {
  if (line.starts_with(":(")) return std::string(line.size() > 2 ? line.substr(2, line.size() - 3) : "");
  return std::string(line.substr(line.empty() ? 0 : 1));
}

// Scans every line: with several lines of the same name the last one wins.
// A missing label leaves the selection on the goto line.
StepOutcome gotoCommand(Interpreter& interpreter, const Step& step) {
  ListControl& script = interpreter.controls().scriptList();
  for (int i = 0; i < script.count(); ++i) {
    const std::string line = script.item(i);
    if (isMarkerLine(line) && labelName(line) == step.args) script.select(i);
  }
  return StepOutcome::chainNext;
}

// A false condition continues after the first ":endif" below, whichever if
// it closes; without one the run simply goes on.
StepOutcome ifCommand(Interpreter& interpreter, const Step& step) {
  VariableStore store(interpreter);
  const Substitution s = store.substituteVariables(step.args);
  const Evaluation e = evaluateText(s.text);
  // This command's message spells the word its own way.
  if (!e.ok && !s.unknownName) interpreter.invalidExpressionStop(s.text, "expresion");
  if (e.ok && e.number > 0) return StepOutcome::chainNext;
  ListControl& script = interpreter.controls().scriptList();
  for (int i = step.index + 1; i < script.count(); ++i) {
    if (script.item(i) == ":endif") {
      script.select(i);
      break;
    }
  }
  return StepOutcome::chainNext;
}

StepOutcome delayCommand(Interpreter& interpreter, const Step& step) {
  interpreter.state().run.wdelay = atoiText(step.args);
  return StepOutcome::complete;
}

}  // namespace mv
