// The commands that type and click: sendkeys (with ~name~ variable
// references), click (its first MOUSE position moved by the lock-on offset)
// and sendkeysvar (a variable's value as a SendKeys string).
#pragma once

#include "interpreter/command.h"

namespace mv {

void sendkeysCommand(Interpreter& interpreter, const Step& step);
void clickCommand(Interpreter& interpreter, const Step& step);
void sendkeysvarCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
