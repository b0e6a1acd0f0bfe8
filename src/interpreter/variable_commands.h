// The variable and text commands: var, setvar, settotext, settextvar,
// extract, find, substring and length. Each chains under Fast play.
#pragma once

#include <string>

#include "interpreter/command.h"

namespace mv {

// The variable list item a var(args) step appends.
std::string varItem(std::string args);

void varCommand(Interpreter& interpreter, const Step& step);
void setvarCommand(Interpreter& interpreter, const Step& step);
void settotextCommand(Interpreter& interpreter, const Step& step);
void settextvarCommand(Interpreter& interpreter, const Step& step);
void extractCommand(Interpreter& interpreter, const Step& step);
void findCommand(Interpreter& interpreter, const Step& step);
void substringCommand(Interpreter& interpreter, const Step& step);
void lengthCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
