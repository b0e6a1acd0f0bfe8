// The commands that look at the screen: waitpixel and waitpixels hold the
// script until a pixel or a box of pixels shows the stored colours; lockon
// finds a stored picture and sets the lock-on offset.
#pragma once

#include "interpreter/command.h"

namespace mv {

StepOutcome waitpixelCommand(Interpreter& interpreter, const Step& step);
StepOutcome waitpixelsCommand(Interpreter& interpreter, const Step& step);
StepOutcome lockonCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
