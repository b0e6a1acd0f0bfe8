// Flow control: goto and if move the script selection, delay pauses the run.
// Label names come from marker lines ":name" and ":(name)".
#pragma once

#include <string>
#include <string_view>

#include "interpreter/command.h"

namespace mv {

// The name a line starting with ":" carries as a label.
std::string labelName(std::string_view line);

StepOutcome gotoCommand(Interpreter& interpreter, const Step& step);
StepOutcome ifCommand(Interpreter& interpreter, const Step& step);
StepOutcome delayCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
