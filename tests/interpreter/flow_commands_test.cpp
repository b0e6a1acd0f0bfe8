// goto, if and delay on whole scripts: labels, loops, if blocks, conditions,
// their error stops and the delay countdown.
#include "interpreter/flow_commands.h"

#include <string>
#include <vector>

#include "command_test_support.h"

namespace mv {
namespace {

using Lines = std::vector<std::string>;

class FlowCommandsTest : public testing::CommandTest {};

TEST_F(FlowCommandsTest, LabelNames) {
  struct Case {
    std::string line, name;
  };
  const Case cases[] = {{":loop", "loop"}, {":(loop)", "loop"}, {":(loop]", "loop"}, {":()", ""},
                        {":(", ""},        {":", ""},           {": a ", " a "},     {":endif", "endif"}};
  for (const Case& c : cases) EXPECT_EQ(labelName(c.line), c.name) << c.line;
}

TEST_F(FlowCommandsTest, CountingLoopRunsThreeTimesWithEitherLabelForm) {
  for (const std::string label : {":(loop)", ":loop"}) {
    runScript({":start", "var(i=0)", label, "setvar(i=i+1)", "if(i<3)", "goto(loop)", ":endif", ":end"});
    EXPECT_EQ(controls.statusText, "Finished") << label;
    EXPECT_EQ(variables(), (Lines{"clipboard=contains clipboard data", "i=3"})) << label;
    EXPECT_EQ(selection(), 7);
  }
}

TEST_F(FlowCommandsTest, GotoTargets) {
  struct Case {
    Lines script;
    Lines variables;
  };
  const Lines base = {"clipboard=contains clipboard data"};
  const Case cases[] = {
      // goto(start) keeps the variables; the second pass ends through the if.
      {{":start", "var(n)", "if(n==0)", "settotext(n=1)", "goto(start)", ":endif", ":end"},
       {base[0], "n=1", "n"}},
      // goto(end) and a label on the last line end the run.
      {{":start", "goto(end)", "var(x)", ":end"}, base},
      {{":start", "goto(last)", "var(x)", ":last"}, base},
      // The lower of two equal labels wins.
      {{":start", "goto(a)", ":(a)", "var(x)", ":(a)", "var(y)", ":end"}, {base[0], "y"}},
      // A missing label does nothing.
      {{":start", "goto(nowhere)", "var(x)", ":end"}, {base[0], "x"}},
      // Names are exact; the last character of the line is always dropped.
      {{":start", "goto(Loop)", ":loop", "var(x)", ":end"}, {base[0], "x"}},
      {{":start", "goto(a))", "var(x)", ":a)", "var(y)", ":end"}, {base[0], "y"}},
  };
  for (const Case& c : cases) {
    runScript(c.script);
    EXPECT_EQ(controls.statusText, "Finished") << c.script[1];
    EXPECT_EQ(variables(), c.variables) << c.script[1];
  }
}

TEST_F(FlowCommandsTest, Conditions) {
  struct Case {
    std::string condition;
    bool holds;
  };
  const Case
      cases[] =
          {
              {"0", false},    {"-1", false},  {"0.0", false},   {"1", true},
              {"0.5", true},   {"2-1", true},  {"x", true},      {"x-3", false},
              {"y>2", true},   {"y*0", false}, {"0.0/0", false},  // not a number is not greater than zero
              {"1.0/0", true},
          };
  for (const Case& c : cases) {
    runScript({":start", "var(x=3)", "var(y=2.5)", "if(" + c.condition + ")", "var(in)", ":endif",
               "var(after)", ":end"});
    EXPECT_EQ(controls.statusText, "Finished") << c.condition;
    const bool ranBody = variables().size() == 5;
    EXPECT_EQ(ranBody, c.holds) << c.condition;
  }
}

TEST_F(FlowCommandsTest, FalseIfSkipsToTheFirstEndifBelow) {
  // Consecutive blocks: the first false if continues after its own :endif.
  runScript({":start", "if(0)", "var(a)", ":endif", "if(1)", "var(b)", ":endif", ":end"});
  EXPECT_EQ(variables(), (Lines{"clipboard=contains clipboard data", "b"}));
  // No nesting: the inner :endif closes the outer false if.
  runScript({":start", "if(0)", "if(1)", "var(a)", ":endif", "var(b)", ":endif", "var(c)", ":end"});
  EXPECT_EQ(variables(), (Lines{"clipboard=contains clipboard data", "b", "c"}));
  // Only an exact ":endif" counts; without one the run goes on.
  runScript({":start", "if(0)", ":endif ", ":ENDIF", "var(a)", ":end"});
  EXPECT_EQ(variables(), (Lines{"clipboard=contains clipboard data", "a"}));
  // An :endif on the last line finishes the run.
  runScript({":start", "if(0)", "var(a)", ":endif"});
  EXPECT_EQ(controls.statusText, "Finished");
  EXPECT_EQ(selection(), 3);
}

TEST_F(FlowCommandsTest, InvalidConditionStopsAndCountsAsFalse) {
  runScript({":start", "var(a=5)", "var(b=3)", "if(a b)", "var(in)", ":endif", "var(after)", ":end"});
  EXPECT_EQ(controls.boxes, Lines{"Error: 5 3 is not a valid expresion"});
  EXPECT_EQ(controls.statusText, "Stoped - error 5 3 is not a valid expresion");
  EXPECT_EQ(selection(), 6);  // past the :endif, ready for Run from
  EXPECT_FALSE(state.run.running);
}

TEST_F(FlowCommandsTest, UnknownNameInConditionReportsOnlyTheName) {
  runScript({":start", "if(q>0)", "var(in)", ":endif", "var(after)", ":end"});
  EXPECT_EQ(controls.boxes, Lines{"Error: q is not a valid variable name"});
  EXPECT_EQ(controls.statusText, "Stoped - error q is not a valid variable");
  EXPECT_EQ(selection(), 4);
  // The substituted "1>q" is still evaluated; false without an :endif goes on.
  runScript({":start", "var(a=1)", "if(a)", "if(a>q)", "var(in)", ":end"});
  EXPECT_EQ(selection(), 4);
}

TEST_F(FlowCommandsTest, DelayCountsDownInTicks) {
  struct Case {
    std::string arg;
    int idleTicks;
  };
  const Case cases[] = {{"1000", 10}, {"250", 3}, {"0", 0}, {"-5", 1}, {"abc", 0}, {"150xyz", 2}};
  for (const Case& c : cases) {
    runScript({":start", "delay(" + c.arg + ")", "var(x)", ":end"}, 1);
    int ticks = 0;
    while (variables().size() == 1 && ticks < 50) {
      interpreter.tick();
      ++ticks;
    }
    EXPECT_EQ(ticks - 1, c.idleTicks) << c.arg;
  }
}

}  // namespace
}  // namespace mv
