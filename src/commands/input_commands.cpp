// sendkeys, click and sendkeysvar hand a SendKeys string to the program's one
// synthesiser with key-message pumping on.
#include "commands/input_commands.h"

#include <string>
#include <vector>

#include "interpreter/arguments.h"
#include "interpreter/interpreter.h"
#include "interpreter/variable_store.h"
#include "sendkeys/send_keys.h"

namespace mv {

namespace {

// Values that grow without referring to themselves are stopped at this size
// or after this many references, whichever comes first.
constexpr std::size_t kMaxExpandedText = 1 << 20;
constexpr int kMaxReferences = 4096;

// A value inserted into the text, while the scan is inside it.
struct Insertion {
  std::string name;
  std::size_t end;  // one past its last character
};

void expandWithoutEnd(Interpreter& in, const Step& step) {
  in.errorStop("The variables in " + std::string(step.args) + " expand without end",
               "Stoped - error variables expand without end");
}

// Replaces every ~name~ by the variable's value. Scanning goes on one
// character after the start of an inserted value, so a "~" later in the value
// opens a further reference. A reference to a variable inside that
// variable's own value would repeat for ever: it stops the run at once.
// False when the run was stopped.
bool substituteReferences(Interpreter& in, const Step& step, std::string& text) {
  VariableStore store(in);
  std::vector<Insertion> inside;  // innermost last
  int references = 0;
  for (std::size_t i = 0; i < text.size();) {
    while (!inside.empty() && inside.back().end <= i) inside.pop_back();
    if (text[i] != '~') {
      ++i;
      continue;
    }
    const std::size_t close = text.find('~', i + 1);
    const std::size_t length = close == std::string::npos ? text.size() - i : close - i + 1;
    const std::string name =
        text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    const std::optional<FoundVariable> var = store.findVariable(name);
    if (!var) {
      store.unknownVariableStop(name);
      return false;
    }
    for (const Insertion& outer : inside) {
      if (outer.name == name && i + length <= outer.end) {
        expandWithoutEnd(in, step);
        return false;
      }
    }
    text.replace(i, length, var->value);
    if (text.size() > kMaxExpandedText || ++references > kMaxReferences) {
      expandWithoutEnd(in, step);
      return false;
    }
    for (Insertion& outer : inside) outer.end = outer.end + var->value.size() - length;
    inside.push_back({name, i + var->value.size()});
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
