// The dispatch table: every script command by name, in the order names are
// compared. A name missing here is an unrecognized command.
#include "commands/command_table.h"

#include <array>

#include "commands/input_commands.h"
#include "commands/lookup_database.h"
#include "commands/pixel_commands.h"
#include "interpreter/flow_commands.h"
#include "interpreter/variable_commands.h"
#include "macro/event_steps.h"

namespace mv {

namespace {

const std::array kCommands{
    Command{"sendkeys", sendkeysCommand},
    Command{"click", clickCommand},
    Command{"waitpixel", waitpixelCommand},
    Command{"waitpixels", waitpixelsCommand},
    Command{"var", varCommand},
    Command{"setvar", setvarCommand},
    Command{"goto", gotoCommand},
    Command{"if", ifCommand},
    Command{"extract", extractCommand},
    Command{"sendkeysvar", sendkeysvarCommand},
    Command{"settextvar", settextvarCommand},
    Command{"settotext", settotextCommand},
    Command{"find", findCommand},
    Command{"substring", substringCommand},
    Command{"length", lengthCommand},
    Command{"delay", delayCommand},
    Command{"lockon", lockonCommand},
    Command{"getdbase", getdbaseCommand},
    Command{"message", messageCommand},
    Command{"trail", messageCommand},
};

}  // namespace

std::span<const Command> commandTable() { return kCommands; }

}  // namespace mv
