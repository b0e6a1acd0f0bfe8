// sendkeys, click and sendkeysvar hand a SendKeys string to the program's one
// synthesiser with key-message pumping on.
#include "commands/input_commands.h"

#include <string>

#include "interpreter/arguments.h"
#include "interpreter/interpreter.h"
#include "interpreter/variable_store.h"
#include "sendkeys/send_keys.h"

namespace mv {

namespace {

// A value may refer to itself ("x~a~"): past this size the text is taken to
// grow without end.
constexpr std::size_t kMaxExpandedText = 1 << 20;

// Replaces every ~name~ by the variable's value. Scanning goes on one
// character after the start of an inserted value, so a "~" later in the value
// opens a further reference. False when the run was stopped.
bool substituteReferences(Interpreter& in, const Step& step, std::string& text) {
  VariableStore store(in);
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '~') {
      ++i;
      continue;
    }
    const std::size_t close = text.find('~', i + 1);
    const std::string name =
        text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    const std::optional<FoundVariable> var = store.findVariable(name);
    if (!var) {
      store.unknownVariableStop(name);
      return false;
    }
    text.replace(i, close == std::string::npos ? std::string::npos : close - i + 1, var->value);
    if (text.size() > kMaxExpandedText) {
      in.errorStop("The variables in " + std::string(step.args) + " expand without end",
                   "Stoped - error variables expand without end");
      return false;
    }
    i += 1;
  }
  return true;
}

}  // namespace

StepOutcome sendkeysCommand(Interpreter& in, const Step& step) {
  std::string text(step.args);
  if (substituteReferences(in, step, text) && in.state().run.running)
    in.sendKeys().SendKeys(text.c_str(), true);
  return StepOutcome::complete;
}

StepOutcome clickCommand(Interpreter& in, const Step& step) {
  std::string text(step.args);
  const std::size_t mouse = text.find("MOUSE");
  const std::size_t xStart = mouse == std::string::npos ? std::string::npos : mouse + 6;
  const std::size_t blank = xStart >= text.size() ? std::string::npos : text.find(' ', xStart);
  const std::size_t brace = blank == std::string::npos ? std::string::npos : text.find('}', blank + 1);
  // Without a complete first MOUSE token there is no position to move.
  if (brace != std::string::npos) {
    const LockOnState& lock = in.state().lockOn;
    const long long x =
        static_cast<long long>(atoiText(std::string_view(text).substr(xStart, blank - xStart))) + lock.lockx;
    const long long y =
        static_cast<long long>(atoiText(std::string_view(text).substr(blank + 1, brace - blank - 1))) +
        lock.locky;
    text = text.substr(0, xStart) + std::to_string(x) + " " + std::to_string(y) + text.substr(brace);
  }
  in.sendKeys().SendKeys(text.c_str(), true);
  return StepOutcome::complete;
}

StepOutcome sendkeysvarCommand(Interpreter& in, const Step& step) {
  VariableStore store(in);
  if (const std::optional<FoundVariable> var = store.findVariable(step.args))
    in.sendKeys().SendKeys(var->value.c_str(), true);
  else
    store.unknownVariableStop(step.args);
  return StepOutcome::complete;
}

}  // namespace mv
