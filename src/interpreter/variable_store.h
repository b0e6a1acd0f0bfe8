// The variable store: the items of the variable list, each "name=value",
// read and written in place. Name lookup, substitution of names inside
// texts, evaluation of texts as expressions and the unknown-variable stop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "interpreter/controls.h"

namespace mv {

class Interpreter;

// A list item split at its first "=" (when that is not the first character).
struct VariableItem {
  std::string name;
  std::string value;
};
VariableItem splitVariable(std::string_view item);

// Whether a variable of this name could be found again: not empty, no "="
// (items split at the first), no line break (no script line holds one),
// and not "clipboard" (the run's first item and the system clipboard).
bool isFindableName(std::string_view name);
// The store's words for a name it cannot use.
std::string invalidNameText(std::string_view name);

struct FoundVariable {
  int index;
  std::string name;
  std::string value;
};

struct Substitution {
  std::string text;
  bool unknownName = false;  // an unknown name stopped the run and the scan
};

struct Evaluation {
  bool ok = false;
  double number = 0;  // the result; an integer result is exact here too
  std::string text;   // formatted with ts
};

// Evaluates integer unless the first "." stands at index 1 or later.
// Reports nothing: callers word their own errors.
Evaluation evaluateText(std::string_view text);

// Operations on the variable list of one interpreter, stopping its run on
// errors. Cheap to make; holds no state of its own.
class VariableStore {
 public:
  explicit VariableStore(Interpreter& interpreter);

  // The first item whose name equals `name`, searching from `from` on.
  std::optional<FoundVariable> findVariable(std::string_view name, int from = 0) const;
  // Replaces item `index` by name "=" value. Refuses (with the unknown-variable
  // stop) a name that would not read back as itself: empty or starting "=".
  // Writes nothing when the item no longer carries that name.
  bool writeVariable(int index, const std::string& name, const std::string& value);
  // Replaces every maximal run of ASCII letters by that variable's value;
  // "clipboard" reads the system clipboard. Inserted values are not rescanned.
  Substitution substituteVariables(std::string_view text);
  // Substitutes and evaluates; on failure reports the expression and returns
  // the substituted text.
  std::string geval(std::string_view expression);
  void unknownVariableStop(std::string_view name);

  std::string readClipboardText();
  void writeClipboardText(const std::string& text);

 private:
  ListControl& list() const;

  Interpreter& interpreter_;
};

}  // namespace mv
