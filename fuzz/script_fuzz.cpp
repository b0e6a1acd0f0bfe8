// libFuzzer target for the variable store and the script commands: any bytes
// become script lines, variable items and clipboard text for a core on the
// simulated desktop, run for a bounded number of ticks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "interpreter/arguments.h"
#include "interpreter/flow_commands.h"
#include "interpreter/interpreter.h"
#include "interpreter/variable_commands.h"
#include "interpreter/variable_store.h"
#include "interpreter/vector_controls.h"
#include "macro/playback_hook.h"
#include "macro/sim/manual_playback_clock.h"
#include "platform/sim/sim_desktop.h"

namespace {

// Every command of the dispatch table in its order but getdbase, which
// reaches files and has a target of its own. The input and pixel commands
// run on the simulated desktop, coordinates at the ends of the int range too.
std::vector<mv::Command> commandsWithoutFiles() {
  std::vector<mv::Command> commands;
  for (const mv::Command& c : mv::commandTable())
    if (c.name != "getdbase") commands.push_back(c);
  return commands;
}

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// Input: a mode byte, then lines. A line "%%" moves from script lines to
// variable items, a second one to the clipboard text.
struct Input {
  bool fastPlay = false;
  std::vector<std::string> script;
  std::vector<std::string> variables;
  std::string clipboard;
};

Input parse(std::string_view data) {
  Input in;
  if (!data.empty()) {
    in.fastPlay = data.front() & 1;
    data.remove_prefix(1);
  }
  int section = 0;
  while (!data.empty()) {
    const std::size_t end = data.find('\n');
    const std::string_view line = data.substr(0, end);
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
    if (line == "%%" && section < 2) {
      ++section;
    } else if (section == 0) {
      in.script.emplace_back(line);
    } else if (section == 1) {
      in.variables.emplace_back(line);
    } else {
      in.clipboard.append(line).append("\n");
    }
  }
  return in;
}

// The store's operations straight on every line, without a running script.
void exerciseStore(mv::Interpreter& interpreter, const std::vector<std::string>& lines) {
  mv::VariableStore store(interpreter);
  for (const std::string& line : lines) {
    const mv::Substitution s = store.substituteVariables(line);
    const bool hasLetter = std::any_of(
        line.begin(), line.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    check(hasLetter || s.text == line);
    mv::evaluateText(line);
    mv::atoiText(line);
    check(mv::splitFields(line, 6).size() == 6);
    check(mv::labelName(line).size() <= line.size());
  }
}

// Fast play that gives out after a number of chained steps, so an endless
// chain ends its tick quickly instead of after a whole time slice. A script
// may double a text or add an item in a loop; once the store grows large the
// run is cut, since every step over all items of a name then costs the
// campaign more than it finds.
class FuzzControls : public mv::VectorControls {
 public:
  bool fastPlay() const override {
    std::size_t total = 0;
    for (const std::string& item : variables.items) total += item.size();
    storeTooLarge = total > 16 * 1024 || variables.items.size() > 64;
    return fastPlayChecked && !storeTooLarge && chainedSteps++ < 64;
  }
  mutable int chainedSteps = 0;
  mutable bool storeTooLarge = false;
};

void runScript(mv::Interpreter& interpreter, FuzzControls& controls, mv::ProgramState& state,
               mv::ManualPlaybackClock& clock, const Input& in) {
  const std::vector<std::string> script = controls.script.items;
  interpreter.run();
  for (const std::string& v : in.variables) controls.variables.append(v);
  // A run paused for a playback goes on once the playback's turns have run.
  for (int i = 0; i < 32 && (state.run.running || clock.pending()) && !controls.storeTooLarge; ++i) {
    controls.chainedSteps = 0;
    controls.boxes.clear();  // nothing reads them; a long run would only pile them up
    interpreter.tick();
    check(state.run.phase == 0);
    check(controls.script.items == script);  // no command edits the script
    const int selected = controls.script.selected;
    check(selected >= -1 && selected < static_cast<int>(script.size()));
    check(controls.variables.count() >= 1);
    for (int turn = 0; turn < 64 && clock.runNext(); ++turn) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = parse(std::string_view(reinterpret_cast<const char*>(data), size));
  mv::SimDesktop desktop(8, 8);
  FuzzControls controls;
  mv::ProgramState state;
  static const std::vector<mv::Command> commands = commandsWithoutFiles();
  mv::Interpreter interpreter(state, controls, desktop, commands);
  mv::ManualPlaybackClock clock(desktop);
  mv::EventPlayback playback(state, controls, desktop, clock, clock, "Macrovane");
  clock.watch([&] { return playback.playing(); });
  interpreter.setPlayback(&playback);
  controls.fastPlayChecked = in.fastPlay;
  controls.clipboard = in.clipboard;
  controls.script.items = in.script;
  controls.variables.items = in.variables;
  exerciseStore(interpreter, in.script);
  runScript(interpreter, controls, state, clock, in);
  return 0;
}
