// Runs single script steps through the real dispatch table on a core with
// vector-backed controls.
#pragma once

#include <string>
#include <vector>

#include "support/core_fixture.h"

namespace mv::testing {

class CommandTest : public CoreFixture {
 protected:
  // Runs `line` as the only step of a running script, with the variable
  // list set to `variables` first.
  void step(const std::string& line, std::vector<std::string> variables) {
    controls.variables.items = std::move(variables);
    controls.boxes.clear();
    setScript({":start", line, ":end"}, 1);
    state.run.running = true;
    state.run.phase = 0;
    interpreter.tick();
  }
  const std::vector<std::string>& variables() const { return controls.variables.items; }
  const std::vector<std::string>& boxes() const { return controls.boxes; }

  // Runs a whole script from Run until it ends (or `maxTicks` pass).
  void runScript(std::vector<std::string> lines, int maxTicks = 100) {
    setScript(std::move(lines));
    interpreter.run();
    for (int i = 0; i < maxTicks && state.run.running; ++i) interpreter.tick();
  }
};

}  // namespace mv::testing
