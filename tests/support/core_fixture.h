// A core wired as the window wires it, on the simulated desktop and
// vector-backed controls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/vector_controls.h"
#include "platform/sim/sim_desktop.h"
#include "script/script_editor.h"

namespace mv::testing {

class CoreFixture : public ::testing::Test {
 protected:
  explicit CoreFixture(std::span<const Command> commands = commandTable(), int screenWidth = 1024,
                       int screenHeight = 768)
      : desktop(screenWidth, screenHeight),
        interpreter(state, controls, desktop, commands),
        editor(state, controls) {
    controls.script.items = {":start", ":end"};
    controls.variables.items = {"clipboard=\"contains clipboard data\""};
    controls.onEditorChanged = [this] { editor.writeBack(); };
  }

  void setScript(std::vector<std::string> lines, int selected = -1) {
    controls.script.items = std::move(lines);
    controls.script.selected = selected;
  }
  const std::vector<std::string>& script() const { return controls.script.items; }
  int selection() const { return controls.script.selected; }

  SimDesktop desktop;
  VectorControls controls;
  ProgramState state;
  Interpreter interpreter;
  ScriptEditor editor;
};

}  // namespace mv::testing
