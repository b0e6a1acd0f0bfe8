// Variable lookup, substitution and expression binding on the variable list.
#include "interpreter/variable_store.h"

#include <cstdint>

#include "expr/expression_evaluator.h"
#include "expr/ts.h"
#include "interpreter/interpreter.h"

namespace mv {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isRealExpression(std::string_view text) {
  const std::size_t dot = text.find('.');
  return dot != std::string_view::npos && dot >= 1;
}

template <typename T>
Evaluation evaluateAs(std::string_view text) {
  Evaluation e;
  T result{};
  e.ok = ExpressionEvaluator::calculate<T>(text, result) == ExpressionEvaluator::kOk;
  if (e.ok) {
    e.number = static_cast<double>(result);
    e.text = ts(result);
  }
  return e;
}

}  // namespace

VariableItem splitVariable(std::string_view item) {
  const std::size_t eq = item.find('=');
  if (eq == std::string_view::npos || eq == 0) return {std::string(item), {}};
  return {std::string(item.substr(0, eq)), std::string(item.substr(eq + 1))};
}

bool isFindableName(std::string_view name) {
  return !name.empty() && name.find_first_of("=\r\n") == std::string_view::npos && name != "clipboard";
}

std::string invalidNameText(std::string_view name) {
  return std::string(name) + " is not a valid variable name";
}

Evaluation evaluateText(std::string_view text) {
  return isRealExpression(text) ? evaluateAs<double>(text) : evaluateAs<std::int32_t>(text);
}

VariableStore::VariableStore(Interpreter& interpreter) : interpreter_(interpreter) {}

ListControl& VariableStore::list() const { return interpreter_.controls().variableList(); }

std::optional<FoundVariable> VariableStore::findVariable(std::string_view name, int from) const {
  const ListControl& variables = list();
  // Scripts have few variables: a plain scan in list order, no index.
  for (int i = from < 0 ? 0 : from; i < variables.count(); ++i) {
    VariableItem v = splitVariable(variables.item(i));
    if (v.name == name) return FoundVariable{i, std::move(v.name), std::move(v.value)};
  }
  return std::nullopt;
}

bool VariableStore::writeVariable(int index, const std::string& name, const std::string& value) {
  if (name.empty() || name.front() == '=') {
    unknownVariableStop(name);
    return false;
  }
  // A box shown meanwhile lets the user press Run, which resets the store.
  ListControl& variables = list();
  if (index >= variables.count() || splitVariable(variables.item(index)).name != name) return false;
  variables.setItem(index, name + "=" + value);
  return true;
}

Substitution VariableStore::substituteVariables(std::string_view text) {
  Substitution s;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isLetter(text[i])) {
      s.text += text[i++];
      continue;
    }
    std::size_t k = i;
    while (k < text.size() && isLetter(text[k])) ++k;
    const std::string name(text.substr(i, k - i));
    if (name == "clipboard") {
      s.text += readClipboardText();
    } else if (auto v = findVariable(name)) {
      s.text += v->value;
    } else {
      unknownVariableStop(name);
      s.unknownName = true;
      s.text += text.substr(i);
      return s;
    }
    i = k;
  }
  return s;
}

std::string VariableStore::geval(std::string_view expression) {
  const std::string substituted = substituteVariables(expression).text;
  Evaluation e = evaluateText(substituted);
  if (e.ok) return e.text;
  interpreter_.invalidExpressionStop(substituted);
  return substituted;
}

void VariableStore::unknownVariableStop(std::string_view name) { interpreter_.unknownVariableStop(name); }

std::string VariableStore::readClipboardText() { return interpreter_.controls().readClipboardText(); }

void VariableStore::writeClipboardText(const std::string& text) {
  interpreter_.controls().writeClipboardText(text);
}

}  // namespace mv
