// The variable store on a vector-backed variable list: lookup, writing,
// substitution, evaluation modes, geval and their error stops.
#include "interpreter/variable_store.h"

#include <limits>
#include <string>
#include <vector>

#include "interpreter/arguments.h"
#include "support/core_fixture.h"

namespace mv {
namespace {

class VariableStoreTest : public testing::CoreFixture {
 protected:
  VariableStoreTest() : store(interpreter) {
    controls.variables.items = {"clipboard=contains clipboard data", "a=5", "b=2.5"};
    state.run.running = true;
  }
  VariableStore store;
};

TEST_F(VariableStoreTest, SplitsAtTheFirstEqualsUnlessItIsTheFirstCharacter) {
  struct Case {
    std::string item, name, value;
  };
  const Case cases[] = {
      {"a=5", "a", "5"},      {"a= 5", "a", " 5"}, {"a=b=c", "a", "b=c"},
      {"count", "count", ""}, {"=x", "=x", ""},    {"", "", ""},
  };
  for (const Case& c : cases) {
    const VariableItem v = splitVariable(c.item);
    EXPECT_EQ(v.name, c.name) << c.item;
    EXPECT_EQ(v.value, c.value) << c.item;
  }
}

TEST_F(VariableStoreTest, FindTakesTheFirstExactMatch) {
  controls.variables.items = {"A=0", "a =9", "a=1", "a=2", "ab=3"};
  auto v = store.findVariable("a");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->index, 2);
  EXPECT_EQ(v->value, "1");
  EXPECT_EQ(store.findVariable("a", 3)->value, "2");
  EXPECT_FALSE(store.findVariable("b"));
  EXPECT_TRUE(controls.boxes.empty());
}

TEST_F(VariableStoreTest, WritingKeepsTheItemsOwnNameAndRefusesNamesThatWouldNotReadBack) {
  controls.variables.items = {"count", "", "=x"};
  EXPECT_TRUE(store.writeVariable(0, "count", "7"));
  EXPECT_EQ(controls.variables.items[0], "count=7");
  // "=v" and "=x=v" would read back under another name: the variable would be lost.
  EXPECT_FALSE(store.writeVariable(1, "", "v"));
  EXPECT_FALSE(store.writeVariable(2, "=x", "v"));
  EXPECT_EQ(controls.variables.items, (std::vector<std::string>{"count=7", "", "=x"}));
  EXPECT_EQ(controls.boxes.back(), "Error: =x is not a valid variable name");
  // An item that changed meanwhile is not overwritten.
  EXPECT_FALSE(store.writeVariable(0, "other", "1"));
  EXPECT_FALSE(store.writeVariable(5, "count", "1"));
  EXPECT_EQ(controls.variables.items[0], "count=7");
}

TEST_F(VariableStoreTest, FindableNamesAreThoseAVariableItemReadsBackUnder) {
  struct Case {
    std::string name;
    bool findable;
  };
  const Case cases[] = {
      {"who", true},  {"a b", true},        {" x", true},        {"n~1", true},
      {"", false},    {"a=b", false},       {"=x", false},       {"a\nb", false},
      {"a\r", false}, {"clipboard", false}, {"Clipboard", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isFindableName(c.name), c.findable) << c.name;
    if (!c.findable) continue;
    // What the name promises: an item written under it is found again.
    controls.variables.items = {"clipboard=contains clipboard data", c.name + "=v"};
    auto v = store.findVariable(c.name);
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(v->value, "v");
  }
  EXPECT_EQ(invalidNameText("x=y"), "x=y is not a valid variable name");
}

TEST_F(VariableStoreTest, SubstitutesMaximalLetterRunsOnce) {
  controls.variables.items = {
      "clipboard=contains clipboard data", "a=5", "ab=3", "e", "x=a+b", "Z=z", "u=\xc3\xa9"};
  controls.clipboard = "12";
  struct Case {
    std::string text, result;
  };
  const Case cases[] = {
      {"ab2", "32"},                 // digits end a name
      {"a_ab", "5_3"},               // so does "_"
      {"e+1", "+1"},                 // an item without "=" has an empty value
      {"x", "a+b"},                  // inserted values are not rescanned
      {"clipboard+1", "12+1"},       // the system clipboard, not the store item
      {"Z \xc3\xa9", "z \xc3\xa9"},  // bytes above 0x7F are no letters
      {"", ""},
      {"1.5*(2)", "1.5*(2)"},
  };
  for (const Case& c : cases) {
    const Substitution s = store.substituteVariables(c.text);
    EXPECT_EQ(s.text, c.result) << c.text;
    EXPECT_FALSE(s.unknownName) << c.text;
  }
  EXPECT_TRUE(state.run.running);
}

TEST_F(VariableStoreTest, UnknownNameStopsTheRunAndLeavesTheRestAsWritten) {
  const Substitution s = store.substituteVariables("a+zz*a+q");
  EXPECT_TRUE(s.unknownName);
  EXPECT_EQ(s.text, "5+zz*a+q");
  EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error: zz is not a valid variable name"});
  EXPECT_EQ(controls.statusText, "Stoped - error zz is not a valid variable");
  EXPECT_FALSE(state.run.running);
}

TEST_F(VariableStoreTest, EvaluationModeFollowsTheFirstDot) {
  struct Case {
    std::string text;
    bool ok;
    std::string result;
  };
  const Case cases[] = {
      {"7/2", true, "3"},  {"7.0/2", true, "3.5"}, {"5+2.5", true, "7.5"},
      {".5+1", true, "1"}, {"5+1.0", true, "6"},   {"2147483647+1", true, "-2147483648"},
      {"1/0", false, ""},  {"1.0/0", true, "inf"}, {"", false, ""},
      {"5 3", false, ""},  {"x+1", false, ""},     {"1e5", true, "100000"},
  };
  for (const Case& c : cases) {
    const Evaluation e = evaluateText(c.text);
    EXPECT_EQ(e.ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(e.text, c.result) << c.text;
    }
  }
}

TEST_F(VariableStoreTest, GevalFormatsOrReportsTheSubstitutedText) {
  EXPECT_EQ(store.geval("a*2"), "10");
  EXPECT_EQ(store.geval("a+b"), "7.5");
  EXPECT_TRUE(controls.boxes.empty());
  EXPECT_EQ(store.geval("a a"), "5 5");
  EXPECT_EQ(controls.boxes, std::vector<std::string>{"Error: 5 5 is not a valid expression"});
  EXPECT_EQ(controls.statusText, "Stoped - error 5 5 is not a valid expression");
}

TEST_F(VariableStoreTest, GevalOfAnUnknownNameReportsItThenTheExpression) {
  EXPECT_EQ(store.geval("x+1"), "x+1");
  EXPECT_EQ(controls.boxes, (std::vector<std::string>{"Error: x is not a valid variable name",
                                                      "Error: x+1 is not a valid expression"}));
  EXPECT_EQ(controls.statusText, "Stoped - error x+1 is not a valid expression");
}

TEST_F(VariableStoreTest, ClipboardNameReadsTheSystemClipboard) {
  controls.clipboard = "12";
  EXPECT_EQ(store.geval("clipboard+1"), "13");
  controls.clipboard.clear();
  EXPECT_EQ(store.substituteVariables("clipboard").text, "");
  EXPECT_EQ(controls.variables.items[0], "clipboard=contains clipboard data");
}

TEST(ArgumentsTest, AtoiReadsLeadingNumbersAndSaturates) {
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case {
    std::string text;
    int value;
  };
  const Case cases[] = {
      {"42", 42},
      {"  -7x", -7},
      {"\t+3", 3},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"3.9", 3},
      {"99999999999999999999", 2147483647},
      {"-2147483648", kMin},
      {"-99999999999", kMin},
  };
  for (const Case& c : cases) EXPECT_EQ(atoiText(c.text), c.value) << c.text;
}

TEST(ArgumentsTest, FieldsPastTheEndAreEmpty) {
  using Fields = std::vector<std::string>;
  EXPECT_EQ(splitFields("a,b,c,d", 3), (Fields{"a", "b", "c"}));
  EXPECT_EQ(splitFields("a,b,c,d", 3, true), (Fields{"a", "b", "c,d"}));
  EXPECT_EQ(splitFields("a", 4), (Fields{"a", "", "", ""}));
  EXPECT_EQ(splitFields("a,", 2), (Fields{"a", ""}));
  EXPECT_EQ(splitFields("", 2, true), (Fields{"", ""}));
}

}  // namespace
}  // namespace mv
