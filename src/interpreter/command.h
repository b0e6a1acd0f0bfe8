// A script command: its name and the handler that executes one step of it,
// and the outcome through which the handler tells the run loop what follows.
#pragma once

#include <span>
#include <string_view>

namespace mv {

class Interpreter;

// One step being executed: the command name, the argument text and the
// index of the script line. The texts live as long as the handler runs.
struct Step {
  std::string_view name;
  std::string_view args;
  int index;
};

// What follows a step. A handler that stops the run with
// Interpreter::errorStop still returns one: the stopped step then completes
// (complete) or keeps its place (halt), as its command says.
enum class StepOutcome {
  // Done: the selection moves past the step, or the run finishes on the last
  // line. The step may have moved the selection first (goto, if).
  complete,
  // Done like complete, and under Fast play the next step runs in the same
  // tick (the commands that only compute).
  chainNext,
  // The step's condition is not met yet: it stays selected and runs again at
  // the next tick, its waitcounter and box kept.
  wait,
  // The step starts afresh at the next tick, as if it had just been reached
  // (getdbase after learning a record looks the text up again).
  repeat,
  // Done like complete, and the run then waits for the playback the step
  // started: its normal end resumes the run on the line the step completed
  // to, wherever the selection is by then.
  pause,
  // The run ended in this step (finished or stopped): the selection stays.
  halt,
};

using CommandHandler = StepOutcome (*)(Interpreter& interpreter, const Step& step);

struct Command {
  std::string_view name;
  CommandHandler handler;
};

}  // namespace mv
