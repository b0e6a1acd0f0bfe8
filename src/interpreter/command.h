// A script command: its name and the handler that executes one step of it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mv {

class Interpreter;

// One step being executed: the command name, the argument text and the
// index of the script line.
struct Step {
  const std::string& name;
  const std::string& args;
  int index;
};

using CommandHandler = void (*)(Interpreter& interpreter, const Step& step);

struct Command {
  std::string_view name;
  CommandHandler handler;
};

// The program's commands in the order names are compared.
std::span<const Command> commandTable();

}  // namespace mv
