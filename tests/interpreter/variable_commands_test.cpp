// var, setvar, settotext, settextvar, extract, find, substring and length
// dispatched from script lines: results, messages, errors and short
// argument texts.
#include <string>
#include <vector>

#include "command_test_support.h"

namespace mv {
namespace {

using Items = std::vector<std::string>;

struct Case {
  std::string line;
  Items before;
  Items after;
  Items boxes = {};
  std::string clipboard = "";
};

class VariableCommandsTest : public testing::CommandTest {
 protected:
  void check(const Case& c) {
    controls.clipboard.clear();
    step(c.line, c.before);
    EXPECT_EQ(variables(), c.after) << c.line;
    EXPECT_EQ(boxes(), c.boxes) << c.line;
    EXPECT_EQ(controls.clipboard, c.clipboard) << c.line;
    const bool stops = !c.boxes.empty() && !c.boxes[0].starts_with("Error: Could not");
    EXPECT_EQ(controls.statusText.starts_with("Stoped - error"), stops) << c.line;
    // Every one of them completes its step, errors or not.
    EXPECT_EQ(selection(), 2) << c.line;
  }
};

TEST_F(VariableCommandsTest, Var) {
  const Case cases[] = {
      {"var(a = 5)", {}, {"a= 5"}},
      {"var(count)", {"a=1"}, {"a=1", "count"}},
      {"var( a=1)", {}, {" a=1"}},  // never the first character
      {"var(a=1)", {"a=2"}, {"a=2", "a=1"}},
      {"var(=5)", {}, {"=5"}},
      {"var(a=1", {}, {"a="}},  // the line's last character is always dropped
      {"var(a  =b = c)", {}, {"a=b = c"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(VariableCommandsTest, Setvar) {
  const Case cases[] = {
      {"setvar(a=1+2)", {"a=0"}, {"a=3"}},
      {"setvar( a =a*2)", {"a=4"}, {"a=8"}},
      {"setvar(b=a/2)", {"a=7", "b"}, {"a=7", "b=3"}},
      {"setvar(b=a/2)", {"a=7.0", "b"}, {"a=7.0", "b=3.5"}},
      {"setvar(a=2)", {"a=0", "a=1"}, {"a=2", "a=1"}},  // only the first item
      {"setvar(clipboard=a+1)", {"clipboard=x", "a=1"}, {"clipboard=x", "a=1"}, {}, "a+1"},
      {"setvar(a)", {"a=6"}, {"a=6"}},  // no "=": the source is the whole text
      {"setvar(missing=1)", {"a=0"}, {"a=0"}},
      {"setvar(a=b b)", {"a=0", "b=5"}, {"a=0", "b=5"}, {"Error: 5 5 is not a valid expression"}},
      {"setvar(a=q+1)",
       {"a=0"},
       {"a=0"},
       {"Error: q is not a valid variable name", "Error: q+1 is not a valid expression"}},
  };
  for (const Case& c : cases) check(c);
  EXPECT_EQ(controls.statusText, "Stoped - error q+1 is not a valid expression");
}

TEST_F(VariableCommandsTest, SettotextAndSettextvar) {
  const Case cases[] = {
      {"settotext(a= hi there)", {"a=1"}, {"a= hi there"}},
      {"settotext(a=x=y)", {"a=1", "b", "a=2"}, {"a=x=y", "b", "a=y"}},
      {"settotext(a=x)", {"a=1", "a=2", "a=3"}, {"a=x", "a=x", "a=x"}},  // no "=" left: whole text
      {"settotext(clipboard=x)", {"clipboard=c"}, {"clipboard=x"}},
      {"settotext(a=b)", {"b=1"}, {"b=1"}},
      {"settextvar(s=a+b)", {"a=1", "b=2", "s"}, {"a=1", "b=2", "s=12"}},
      {"settextvar(s=a+b)", {"a=1+1", "b=2", "s"}, {"a=1+1", "b=2", "s=112"}},
      {"settextvar(s=b+ +c)", {"b=foo", "c=bar", "s"}, {"b=foo", "c=bar", "s=foo bar"}},
      {"settextvar(s=b-1.5)", {"b=x", "s"}, {"b=x", "s=x-1.5"}},
      {"settextvar(clipboard=a+b)", {"clipboard=c", "a=1"}, {"clipboard=c", "a=1"}, {}, "a+b"},
      {"settextvar(s=b+zz+b)", {"b=1", "s"}, {"b=1", "s=1zzb"}, {"Error: zz is not a valid variable name"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(VariableCommandsTest, Extract) {
  const Case cases[] = {
      {"extract(v,<b>,</b>)", {"v=x<b>bold</b>y"}, {"v=bold"}},
      {"extract(v,<b>,</b>)", {"v=</b>x<b>bold"}, {"v=bold"}},
      {"extract(v,<b>,</b>)", {"v=abc"}, {"v=abc"}, {"Error: Could not locate: <b>"}},
      {"extract(v,a,z)", {"v=abc"}, {"v=abc"}, {"Error: Could not locate: z"}},
      {"extract(v,(,))", {"v=f(x),y"}, {"v=x"}},
      {"extract(v,[,],x)", {"v=a[1],x"}, {"v=1"}},  // aftertext runs to the end, commas included
      {"extract(v,<,>)", {"v=<1>", "v=<2>"}, {"v=1", "v=2"}},
      {"extract(v,<)", {"v=a<1>"}, {"v=1>"}},  // a missing aftertext is empty
      {"extract(nov,a,b)", {"v=ab"}, {"v=ab"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(VariableCommandsTest, Find) {
  const Items st = {"p", "s=lo", "t=hello"};
  const Items sl = {"p", "s=l", "t=hello"};
  const Items sLO = {"p", "s=LO", "t=hello"};
  const Case cases[] = {
      {"find(p,0,s,t)", st, {"p=3", "s=lo", "t=hello"}},
      {"find(p,0,s,t)", sLO, {"p=-1", "s=LO", "t=hello"}},
      {"find(p,0,s,t,0)", sLO, {"p=3", "s=LO", "t=hello"}},
      {"find(p,4,s,t,1,0)", sl, {"p=3", "s=l", "t=hello"}},
      {"find(p,2,s,t,1,0)", sl, {"p=2", "s=l", "t=hello"}},
      {"find(p,-1,s,t,1,0)", sl, {"p=3", "s=l", "t=hello"}},  // negative: from the end
      {"find(p,99,s,t,,0)", sl, {"p=3", "s=l", "t=hello"}},
      {"find(p,2+1,s,t)", sl, {"p=3", "s=l", "t=hello"}},
      {"find(p,4,s,t)", sl, {"p=-1", "s=l", "t=hello"}},
      {"find(p,-1,s,t)", sl, {"p=-1", "s=l", "t=hello"}},
      {"find(p,99,s,t)", sl, {"p=-1", "s=l", "t=hello"}},
      {"find(p,2,e,t)", {"p", "e", "t=hello"}, {"p=2", "e", "t=hello"}},  // empty text: at pos
      {"find(p,0,s,t,1,1,junk)", st, {"p=3", "s=lo", "t=hello"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(VariableCommandsTest, FindReportsEveryMissingVariableAndStillSearches) {
  check({"find(q,0,xl,hello)",
         {},
         {},
         {"Error: q is not a valid variable name", "Error: xl is not a valid variable name",
          "Error: hello is not a valid variable name"}});
  // The fields' own texts were searched: the result goes to an existing intovar.
  check({"find(p,0,ll,hello)",
         {"p"},
         {"p=2"},
         {"Error: ll is not a valid variable name", "Error: hello is not a valid variable name"}});
  EXPECT_EQ(controls.statusText, "Stoped - error hello is not a valid variable");
  check({"find(p,x,s,t)",
         {"p", "s=l", "t=hello"},
         {"p=2", "s=l", "t=hello"},
         {"Error: x is not a valid variable name", "Error: x is not a valid expression"}});
}

TEST_F(VariableCommandsTest, SubstringAndLength) {
  const Items t = {"r", "t=hello"};
  const Case cases[] = {
      {"substring(r,t,1,3)", t, {"r=ell", "t=hello"}},
      {"substring(r,t,0,0)", t, {"r=h", "t=hello"}},
      {"substring(r,t,3,1)", t, {"r=lo", "t=hello"}},
      {"substring(r,t,3,2)", t, {"r=", "t=hello"}},
      {"substring(r,t,2,99)", t, {"r=llo", "t=hello"}},
      {"substring(r,t,-1,2)", t, {"r=", "t=hello"}},
      {"substring(r,t,5,9)", t, {"r=", "t=hello"}},
      {"substring(r,t,1+1,2*2)", t, {"r=llo", "t=hello"}},
      {"substring(r,t,0,2147483647)", t, {"r=hello", "t=hello"}},
      {"length(n,t)", {"n", "t=hello"}, {"n=5", "t=hello"}},
      {"length(n,clipboard)",
       {"clipboard=contains clipboard data", "n"},
       {"clipboard=contains clipboard data", "n=23"}},
      {"length(n,t,x)", {"n", "t=ab"}, {"n=2", "t=ab"}},
      {"length(t,t)", {"t=hello"}, {"t=5"}},
      {"length(n,abc)", {"n"}, {"n=3"}, {"Error: abc is not a valid variable name"}},
      {"substring(r,zz,0,0)", {"r"}, {"r=z"}, {"Error: zz is not a valid variable name"}},
  };
  for (const Case& c : cases) check(c);
}

// Fields a short argument text does not reach are empty texts, so they go
// through the same lookups and evaluations as fields written empty.
TEST_F(VariableCommandsTest, ShortArgumentTextsReadMissingFieldsAsEmpty) {
  const Case cases[] = {
      {"length(n)", {"n"}, {"n=0"}, {"Error:  is not a valid variable name"}},
      {"length()", {}, {}, {"Error:  is not a valid variable name", "Error:  is not a valid variable name"}},
      {"substring(r,t)",
       {"r", "t=hello"},
       {"r=h", "t=hello"},
       {"Error:  is not a valid expression", "Error:  is not a valid expression"}},
      {"find(p,0,s)", {"p", "s=l"}, {"p=-1", "s=l"}, {"Error:  is not a valid variable name"}},
      {"extract(v)", {"v=abc"}, {"v="}},
      {"extract()", {"v=abc"}, {"v=abc"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(VariableCommandsTest, AllChainUnderFastPlay) {
  runScript(
      {":start", "var(a=1)", "setvar(a=a+1)", "settotext(a=x)", "settextvar(a=a+a)", "var(t=abc)",
       "extract(t,a,c)", "find(a,0,t,t)", "substring(t,t,0,0)", "length(a,t)", "delay(0)", "var(z)", ":end"},
      1);
  EXPECT_EQ(variables(), (Items{"clipboard=contains clipboard data", "a=1", "t=b"}));
  EXPECT_EQ(selection(), 11);
}

}  // namespace
}  // namespace mv
