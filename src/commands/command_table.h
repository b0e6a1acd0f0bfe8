// The program's dispatch table: every script command by name, in the order
// the run loop compares names.
#pragma once

#include <span>

#include "interpreter/command.h"

namespace mv {

std::span<const Command> commandTable();

}  // namespace mv
