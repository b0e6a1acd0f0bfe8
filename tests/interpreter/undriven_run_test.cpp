// Run and Run from on a desktop nothing reaches: no run starts, so no step
// types into nowhere and no "Finished" follows; the status line says why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/vector_controls.h"
#include "platform/undriven_desktop.h"

namespace mv {
namespace {

TEST(UndrivenRunTest, RunAndRunFromStartNothingAndSayWhy) {
  const struct {
    const char* button;
    void (Interpreter::*press)();
  } kButtons[] = {{"Run", &Interpreter::run}, {"Run from", &Interpreter::runFrom}};
  for (const auto& button : kButtons) {
    SCOPED_TRACE(button.button);
    std::unique_ptr<Desktop> desktop = undrivenDesktop("Macrovane cannot drive weston");
    VectorControls controls;
    ProgramState state;
    Interpreter interpreter(state, controls, *desktop, commandTable());
    controls.script.items = {":start", "var(a=1)", "sendkeys(abc)", ":end"};
    controls.script.selected = 1;
    controls.variables.items = {"b=2"};

    (interpreter.*button.press)();
    EXPECT_FALSE(state.run.running);
    for (int tick = 0; tick < 5; ++tick) interpreter.tick();

    EXPECT_EQ(controls.statusHistory, std::vector<std::string>{"Cannot run: Macrovane cannot drive weston"});
    EXPECT_EQ(controls.script.selected, 1);
    EXPECT_EQ(controls.variables.items, std::vector<std::string>{"b=2"});
    EXPECT_TRUE(controls.boxes.empty());
  }
}

}  // namespace
}  // namespace mv
