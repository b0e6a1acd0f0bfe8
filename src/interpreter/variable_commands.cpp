// var, setvar, settotext, settextvar, extract, find, substring and length.
// A missing variable or a failed expression stops the run, but the command
// still finishes and writes its result when its target exists.
#include "interpreter/variable_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "expr/ts.h"
#include "interpreter/arguments.h"
#include "interpreter/interpreter.h"
#include "interpreter/variable_store.h"

namespace mv {

namespace {

// "target=source": the target loses its spaces; without "=" both are the
// whole text.
struct Assignment {
  std::string target;
  std::string source;
};

Assignment splitAssignment(std::string_view text) {
  const std::size_t eq = text.find('=');
  Assignment a{std::string(eq == std::string_view::npos ? text : text.substr(0, eq)),
               std::string(eq == std::string_view::npos ? text : text.substr(eq + 1))};
  std::erase(a.target, ' ');
  return a;
}

// The text after its first "=", or the whole text when it has none.
std::string afterFirstEquals(const std::string& text) {
  const std::size_t eq = text.find('=');
  return eq == std::string::npos ? text : text.substr(eq + 1);
}

// The value of the variable a field names; a missing one is reported and
// the field's own text stands in for it.
std::string valueOrField(VariableStore& store, const std::string& field) {
  if (auto v = store.findVariable(field)) return v->value;
  store.unknownVariableStop(field);
  return field;
}

void writeResult(VariableStore& store, const std::optional<FoundVariable>& into, const std::string& value) {
  if (into) store.writeVariable(into->index, into->name, value);
}

std::optional<FoundVariable> targetOrStop(VariableStore& store, const std::string& field) {
  auto into = store.findVariable(field);
  if (!into) store.unknownVariableStop(field);
  return into;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::int64_t findForward(const std::string& text, const std::string& what, int pos) {
  if (pos < 0) return -1;
  const std::size_t at = text.find(what, static_cast<std::size_t>(pos));
  return at == std::string::npos ? -1 : static_cast<std::int64_t>(at);
}

// A position past the last possible start, or a negative one, searches
// from the end.
std::int64_t findBackward(const std::string& text, const std::string& what, int pos) {
  const std::size_t from = pos < 0 ? std::string::npos : static_cast<std::size_t>(pos);
  const std::size_t at = text.rfind(what, from);
  return at == std::string::npos ? -1 : static_cast<std::int64_t>(at);
}

// Characters left to right, both included; a right below left - 1 runs to
// the end.
std::string slice(const std::string& text, int left, int right) {
  const std::int64_t size = static_cast<std::int64_t>(text.size());
  if (left < 0 || left >= size) return {};
  const std::int64_t l = left, r = right;
  if (r < l - 1) return text.substr(static_cast<std::size_t>(l));
  const std::int64_t last = std::min(r, size - 1);
  return text.substr(static_cast<std::size_t>(l), static_cast<std::size_t>(last - l + 1));
}

// Between the first beforetext and the first aftertext, both searched from
// the start; nullopt (after a box) when either does not occur.
std::optional<std::string> extracted(Interpreter& interpreter, const std::string& value,
                                     const std::string& before, const std::string& after) {
  const std::size_t b = value.find(before);
  const std::size_t a = value.find(after);
  if (b == std::string::npos || a == std::string::npos) {
    interpreter.controls().errorBox("Could not locate: " + (b == std::string::npos ? before : after));
    return std::nullopt;
  }
  const std::size_t start = b + before.size();
  return a < start ? value.substr(start) : value.substr(start, a - start);
}

}  // namespace

std::string varItem(std::string args) {
  const std::size_t eq = args.find('=');
  if (eq != std::string::npos && eq >= 1) {
    // Only the spaces right before the "=", never the first character.
    std::size_t n = eq - 1;
    while (n > 0 && args[n] == ' ') args.erase(n--, 1);
  }
  return args;
}

StepOutcome varCommand(Interpreter& interpreter, const Step& step) {
  interpreter.controls().variableList().append(varItem(std::string(step.args)));
  return StepOutcome::chainNext;
}

StepOutcome setvarCommand(Interpreter& interpreter, const Step& step) {
  VariableStore store(interpreter);
  const Assignment a = splitAssignment(step.args);
  if (a.target == "clipboard") {
    store.writeClipboardText(a.source);
    return StepOutcome::chainNext;
  }
  const auto v = store.findVariable(a.target);
  if (!v) return StepOutcome::chainNext;
  const std::string substituted = store.substituteVariables(a.source).text;
  const Evaluation e = evaluateText(substituted);
  if (e.ok) {
    store.writeVariable(v->index, v->name, e.text);
  } else {
    interpreter.invalidExpressionStop(substituted);
  }
  return StepOutcome::chainNext;
}

// Each further item of the same name takes what follows the next "=".
StepOutcome settotextCommand(Interpreter& interpreter, const Step& step) {
  VariableStore store(interpreter);
  const std::string target = splitAssignment(step.args).target;
  std::string source(step.args);
  for (auto v = store.findVariable(target); v; v = store.findVariable(target, v->index + 1)) {
    source = afterFirstEquals(source);
    store.writeVariable(v->index, v->name, source);
  }
  return StepOutcome::chainNext;
}

StepOutcome settextvarCommand(Interpreter& interpreter, const Step& step) {
  VariableStore store(interpreter);
  const Assignment a = splitAssignment(step.args);
  if (a.target == "clipboard") {
    store.writeClipboardText(a.source);
    return StepOutcome::chainNext;
  }
  std::string source(step.args);
  for (auto v = store.findVariable(a.target); v; v = store.findVariable(a.target, v->index + 1)) {
    source = afterFirstEquals(source);
    std::string joined = store.substituteVariables(source).text;
    std::erase(joined, '+');
    store.writeVariable(v->index, v->name, joined);
  }
  return StepOutcome::chainNext;
}

StepOutcome extractCommand(Interpreter& interpreter, const Step& step) {
  VariableStore store(interpreter);
  const auto f = splitFields(step.args, 3, true);
  for (auto v = store.findVariable(f[0]); v; v = store.findVariable(f[0], v->index + 1)) {
    if (auto value = extracted(interpreter, v->value, f[1], f[2]))
      store.writeVariable(v->index, v->name, *value);
  }
  return StepOutcome::chainNext;
}

StepOutcome findCommand(Interpreter& interpreter, const Step& step) {
  VariableStore store(interpreter);
  const auto f = splitFields(step.args, 6);
  const auto into = targetOrStop(store, f[0]);
  const int pos = atoiText(store.geval(f[1]));
  std::string searchFor = valueOrField(store, f[2]);
  std::string inText = valueOrField(store, f[3]);
  if (f[4] == "0") {
    searchFor = upper(std::move(searchFor));
    inText = upper(std::move(inText));
  }
  const std::int64_t at =
      f[5] == "0" ? findBackward(inText, searchFor, pos) : findForward(inText, searchFor, pos);
  writeResult(store, into, ts(at));
  return StepOutcome::chainNext;
}

StepOutcome substringCommand(Interpreter& interpreter, const Step& step) {
  VariableStore store(interpreter);
  const auto f = splitFields(step.args, 4);
  const auto into = targetOrStop(store, f[0]);
  const std::string from = valueOrField(store, f[1]);
  const int left = atoiText(store.geval(f[2]));
  const int right = atoiText(store.geval(f[3]));
  writeResult(store, into, slice(from, left, right));
  return StepOutcome::chainNext;
}

StepOutcome lengthCommand(Interpreter& interpreter, const Step& step) {
  VariableStore store(interpreter);
  const auto f = splitFields(step.args, 2);
  const auto into = targetOrStop(store, f[0]);
  const std::string measured = valueOrField(store, f[1]);
  writeResult(store, into, ts(measured.size()));
  return StepOutcome::chainNext;
}

}  // namespace mv
