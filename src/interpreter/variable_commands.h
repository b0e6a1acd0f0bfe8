// The variable and text commands: var, setvar, settotext, settextvar,
// extract, find, substring and length. Each chains under Fast play.
#pragma once

#include <string>

#include "interpreter/command.h"

namespace mv {

// The variable list item a var(args) step appends.
std::string varItem(std::string args);

StepOutcome varCommand(Interpreter& interpreter, const Step& step);
StepOutcome setvarCommand(Interpreter& interpreter, const Step& step);
StepOutcome settotextCommand(Interpreter& interpreter, const Step& step);
StepOutcome settextvarCommand(Interpreter& interpreter, const Step& step);
StepOutcome extractCommand(Interpreter& interpreter, const Step& step);
StepOutcome findCommand(Interpreter& interpreter, const Step& step);
StepOutcome substringCommand(Interpreter& interpreter, const Step& step);
StepOutcome lengthCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
