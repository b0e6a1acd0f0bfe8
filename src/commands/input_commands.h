// The commands that type and click: sendkeys (with ~name~ variable
// references), click (its first MOUSE position moved by the lock-on offset)
// and sendkeysvar (a variable's value as a SendKeys string).
#pragma once

#include "interpreter/command.h"

namespace mv {

StepOutcome sendkeysCommand(Interpreter& interpreter, const Step& step);
StepOutcome clickCommand(Interpreter& interpreter, const Step& step);
StepOutcome sendkeysvarCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
