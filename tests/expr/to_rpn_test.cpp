// Conversion of infix expressions to reverse-Polish text: precedence, the zero
// rule, maximal munch of operators and the conversion's result codes.
#include <gtest/gtest.h>

#include "expr/expression_evaluator.h"

namespace mv {
namespace {

using Ev = ExpressionEvaluator;

struct RpnCase {
  const char* expression;
  int code;
  const char* rpn;  // checked only when the code is 0
};

void expectConversions(std::initializer_list<RpnCase> cases) {
  for (const RpnCase& c : cases) {
    SCOPED_TRACE(c.expression);
    std::string rpn = "stale";
    EXPECT_EQ(Ev::toRPN(c.expression, rpn), c.code);
    if (c.code == Ev::kOk) {
      EXPECT_EQ(rpn, c.rpn);
    }
  }
}

TEST(ToRpn, OrdersOperatorsByTheirOwnPrecedenceTable) {
  expectConversions({
      {"1+2*3", Ev::kOk, " 1 2 3 * +"},
      {"(1+2)*3", Ev::kOk, " 1 2 + 3 *"},
      {"8-3-2", Ev::kOk, " 8 3 - 2 -"},
      {"2^3^1", Ev::kOk, " 2 3 ^ 1 ^"},
      {"1 << 2 + 1", Ev::kOk, " 1 2 << 1 +"},
      {"7 % 4 * 2", Ev::kOk, " 7 4 2 * %"},
      {"2 == 2 && 3 == 3", Ev::kOk, " 2 2 3 && == 3 =="},
      {"1 | 2 || 3", Ev::kOk, " 1 2 | 3 ||"},
      {"6 !& 3 !| 1", Ev::kOk, " 6 3 !& 1 !|"},
      {"1 != 2", Ev::kOk, " 1 2 !="},
      {"1<2>=3<=4>5", Ev::kOk, " 1 2 < 3 >= 4 <= 5 >"},
      {"9\\2/3", Ev::kOk, " 9 2 \\ 3 /"},
  });
}

TEST(ToRpn, InsertsZeroBeforeAnOperatorWithNoLeftOperand) {
  expectConversions({
      {"-5", Ev::kOk, " 0 5 -"},
      {"(-5)", Ev::kOk, " 0 5 -"},
      {"2*(-3)", Ev::kOk, " 2 0 3 - *"},
      {"2 * -3", Ev::kOk, " 2 0 * 3 -"},
      {"2 - -1", Ev::kOk, " 2 0 - 1 -"},
      {"*5", Ev::kOk, " 0 5 *"},
      {"(1)-2", Ev::kOk, " 1 2 -"},  // parentheses do not reset the last token
  });
}

TEST(ToRpn, ReadsOperatorsByMaximalMunch) {
  expectConversions({
      {"2*-3", Ev::kBadToken, ""},
      {"1<-1", Ev::kBadToken, ""},
      {"5--3", Ev::kBadToken, ""},
      {"1 <> 2", Ev::kBadToken, ""},
      {"1 = 2", Ev::kBadToken, ""},
      {"< =", Ev::kBadToken, ""},
      {"1 <=- 2", Ev::kBadToken, ""},
      {"1<=2", Ev::kOk, " 1 2 <="},
      {"1 &&& 2", Ev::kBadToken, ""},
  });
}

TEST(ToRpn, KeepsWordRunsWholeForTheEvaluatorToJudge) {
  expectConversions({
      {"1.2.3", Ev::kOk, " 1.2.3"},
      {"abc+1e5", Ev::kOk, " abc 1e5 +"},
      {"1e-5", Ev::kOk, " 1e 5 -"},
      {"3(4)", Ev::kOk, " 3 4"},
      {"1 2", Ev::kOk, " 1 2"},
      {"1\t+\n2\r\v\f", Ev::kOk, " 1 2 +"},
  });
}

TEST(ToRpn, ReportsUnbalancedParenthesesAndStrayCharacters) {
  expectConversions({
      {"", Ev::kOk, ""},
      {"   ", Ev::kOk, ""},
      {"()", Ev::kOk, ""},
      {"(1+2", Ev::kUnbalanced, ""},
      {"1+2)", Ev::kUnbalanced, ""},
      {")(", Ev::kUnbalanced, ""},
      {"3 # 4", Ev::kBadToken, ""},
      {"1 _ 2", Ev::kBadToken, ""},
      {"1 \xC3\xA4 2", Ev::kBadToken, ""},
      {"1,5", Ev::kBadToken, ""},
  });
}

TEST(ToRpn, IsOperatorMatchesOnlyWholeRuns) {
  EXPECT_EQ(Ev::isOperator("<=1"), 21);
  EXPECT_EQ(Ev::isOperator("<=-1"), -1);
  EXPECT_EQ(Ev::isOperator("!|"), 12);
  EXPECT_EQ(Ev::isOperator("!"), -1);
  EXPECT_EQ(Ev::isOperator("="), -1);
  EXPECT_EQ(Ev::isOperator(""), -1);
  EXPECT_EQ(Ev::isOperator("a+"), -1);
  EXPECT_EQ(Ev::getToken("1.5e3+2"), 5);
  EXPECT_EQ(Ev::getToken("+2"), 0);
}

TEST(ToRpn, OperatorCharacterSetIsExactlyTheCharactersOfTheOperators) {
  std::string used;
  for (int k = 1; k < 22; ++k) used += Ev::operators[k].text;
  const std::string set = Ev::operators[0].text;
  for (char c : used) EXPECT_NE(set.find(c), std::string::npos) << c;
  for (char c : set) EXPECT_NE(used.find(c), std::string::npos) << c;
  EXPECT_EQ(Ev::operators[0].precedence, -1);
}

}  // namespace
}  // namespace mv
