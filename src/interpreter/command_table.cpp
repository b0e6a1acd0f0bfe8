// The dispatch table: every script command by name, in the order names are
// compared. A name missing here is an unrecognized command.
#include <array>

#include "interpreter/command.h"

namespace mv {

namespace {

const std::array<Command, 0> kCommands{};

}  // namespace

std::span<const Command> commandTable() { return kCommands; }

}  // namespace mv
