// Tokenizer and the shunting-yard conversion of infix expressions to
// reverse-Polish text.
#include <vector>

#include "expr/char_classes.h"
#include "expr/expression_evaluator.h"

namespace mv {

namespace {

constexpr int kOpenParen = -1;  // marks "(" on the conversion stack

void appendToken(std::string& rpn, std::string_view token) {
  rpn += ' ';
  rpn += token;
}

// Moves operators that bind at least as tightly as entry k from the stack to the output.
void popTighter(std::vector<int>& stack, int k, std::string& rpn) {
  const auto& ops = ExpressionEvaluator::operators;
  while (!stack.empty() && stack.back() != kOpenParen && ops[stack.back()].precedence >= ops[k].precedence) {
    appendToken(rpn, ops[stack.back()].text);
    stack.pop_back();
  }
}

// Pops up to and including the matching "("; false when there is none.
bool closeParen(std::vector<int>& stack, std::string& rpn) {
  while (!stack.empty()) {
    const int top = stack.back();
    stack.pop_back();
    if (top == kOpenParen) return true;
    appendToken(rpn, ExpressionEvaluator::operators[top].text);
  }
  return false;
}

// An operator with no left operand reads as one with zero, so "-5" is 0 - 5.
void readOperator(int k, bool lastWasOperator, std::vector<int>& stack, std::string& rpn) {
  if (rpn.empty() || lastWasOperator) rpn += " 0";
  popTighter(stack, k, rpn);
  stack.push_back(k);
}

}  // namespace

int ExpressionEvaluator::isOperator(std::string_view text) {
  std::size_t run = 0;
  while (run < text.size() && isOperatorChar(text[run])) ++run;
  if (run == 0) return -1;
  for (int k = 1; k < 22; ++k) {
    if (text.substr(0, run) == operators[k].text) return k;
  }
  return -1;
}

int ExpressionEvaluator::getToken(std::string_view text) {
  std::size_t run = 0;
  while (run < text.size() && isWordChar(text[run])) ++run;
  return static_cast<int>(run);
}

int ExpressionEvaluator::toRPN(std::string_view expression, std::string& rpn) {
  rpn.clear();
  std::vector<int> stack;
  bool lastWasOperator = false;  // parentheses leave it unchanged
  std::size_t i = 0;
  while (i < expression.size()) {
    const char c = expression[i];
    if (isWhitespace(c)) {
      ++i;
    } else if (c == '(') {
      stack.push_back(kOpenParen);
      ++i;
    } else if (c == ')') {
      if (!closeParen(stack, rpn)) return kUnbalanced;
      ++i;
    } else if (const int k = isOperator(expression.substr(i)); k > 0) {
      readOperator(k, lastWasOperator, stack, rpn);
      lastWasOperator = true;
      i += std::string_view(operators[k].text).size();
    } else {
      const int length = getToken(expression.substr(i));
      if (length == 0) return kBadToken;
      lastWasOperator = false;
      appendToken(rpn, expression.substr(i, length));
      i += length;
    }
  }
  while (!stack.empty()) {
    if (stack.back() == kOpenParen) return kUnbalanced;
    appendToken(rpn, operators[stack.back()].text);
    stack.pop_back();
  }
  return kOk;
}

}  // namespace mv
