// getdbase: looks a variable's text up in a lookup database file and learns:
// when no record matches, the user types a new record, which is appended,
// and the step runs again.
#pragma once

#include "commands/lookup_records.h"
#include "interpreter/command.h"

namespace mv {

StepOutcome getdbaseCommand(Interpreter& interpreter, const Step& step);

}  // namespace mv
