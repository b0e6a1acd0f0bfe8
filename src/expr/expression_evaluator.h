// ExpressionEvaluator: infix expressions to reverse-Polish text and its evaluation
// as wrapping 32-bit integers or doubles. Static members only; every failure is a
// result code, and any non-zero code means the expression is invalid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

struct OperatorEntry {
  const char* text;
  std::int32_t precedence;  // larger binds tighter
};

class ExpressionEvaluator {
 public:
  ExpressionEvaluator() = delete;

  // Result codes. Callers treat every non-zero code alike.
  static constexpr int kOk = 0;
  static constexpr int kUnbalanced = 1;          // parentheses, or an operator short of operands
  static constexpr int kBadToken = 3;            // a character or word that is no token or number
  static constexpr int kExtraOperands = 4;       // values left over; the result holds the topmost
  static constexpr int kNoValue = 5;             // nothing to evaluate, as in "" or "()"
  static constexpr int kBadIntegerDivision = 6;  // integer division by zero, or -2147483648 / -1

  static constexpr const char* operator_mul = "*";
  static constexpr const char* operator_div = "/";
  static constexpr const char* operator_idiv = "\\";
  static constexpr const char* operator_mod = "%";
  static constexpr const char* operator_shl = "<<";
  static constexpr const char* operator_shr = ">>";
  static constexpr const char* operator_sub = "-";
  static constexpr const char* operator_add = "+";
  static constexpr const char* operator_xor = "^";
  static constexpr const char* operator_band = "&";
  static constexpr const char* operator_bor = "|";
  static constexpr const char* operator_nor = "!|";
  static constexpr const char* operator_land = "&&";
  static constexpr const char* operator_lor = "||";
  static constexpr const char* operator_nand = "!&";
  static constexpr const char* operator_iseq = "==";
  static constexpr const char* operator_lt = "<";
  static constexpr const char* operator_gt = ">";
  static constexpr const char* operator_gte = ">=";
  static constexpr const char* operator_ne = "!=";
  static constexpr const char* operator_lte = "<=";

  // Entry 0 holds the characters operators are made of; the precedences are
  // deliberately unusual ("%" looser than "*", "&&" tighter than "==").
  static constexpr OperatorEntry operators[22] = {
      {"<>=*/%+-^&|\\!", -1}, {operator_mul, 19},  {operator_div, 19},  {operator_idiv, 19},
      {operator_mod, 18},     {operator_shl, 17},  {operator_shr, 17},  {operator_sub, 16},
      {operator_add, 16},     {operator_xor, 15},  {operator_band, 15}, {operator_bor, 15},
      {operator_nor, 15},     {operator_land, 14}, {operator_lor, 14},  {operator_nand, 15},
      {operator_iseq, 13},    {operator_lt, 13},   {operator_gt, 13},   {operator_gte, 13},
      {operator_ne, 13},      {operator_lte, 13},
  };

  // Index (1..21) of the operator that the whole run of operator characters at
  // the start of text spells, or -1. Never matches a prefix of the run.
  static int isOperator(std::string_view text);
  // Length of the run of word characters (letters, digits, ".") at the start.
  static int getToken(std::string_view text);
  // Infix to reverse-Polish text, every token preceded by one space.
  static int toRPN(std::string_view expression, std::string& rpn);

  // T is std::int32_t or double. The result is left alone unless the code is 0 or 4.
  template <typename T>
  static int evaluateRPN(std::string_view rpn, T& result);
  template <typename T>
  static int calculate(std::string_view expression, T& result);

  static int calculateLong(std::string_view expression, std::int32_t& result);
  static int calculateDouble(std::string_view expression, double& result);
};

}  // namespace mv
