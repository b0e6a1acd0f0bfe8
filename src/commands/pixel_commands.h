// The commands that look at the screen: waitpixel and waitpixels hold the
// script until a pixel or a box of pixels shows the stored colours; lockon
// finds a stored picture and sets the lock-on offset.
#pragma once

#include "interpreter/command.h"

namespace mv {

void waitpixelCommand(Interpreter& interpreter, const Step& step);
void waitpixelsCommand(Interpreter& interpreter, const Step& step);
void lockonCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
