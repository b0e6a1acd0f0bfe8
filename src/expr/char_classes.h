// Byte classes shared by the tokenizer and the evaluator, fixed as in the POSIX
// locale whatever locale the program runs under.
#pragma once

#include <string_view>

#include "expr/expression_evaluator.h"

namespace mv {

inline bool isWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isWordChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}

inline bool isOperatorChar(char c) {
  return std::string_view(ExpressionEvaluator::operators[0].text).find(c) != std::string_view::npos;
}

}  // namespace mv
