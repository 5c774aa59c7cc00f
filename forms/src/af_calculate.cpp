// Native calculations: the five aggregates over named fields and field-notation arithmetic.
#include <algorithm>
#include <cmath>

#include "folvex/forms/af.h"
#include "folvex/forms/af_values.h"
#include "number_read.h"
#include "text_classes.h"

namespace folvex_forms::af {

namespace eval_notation {

namespace {

// Computes the text of a calculated field, either by folding the numbers of named fields with one
// aggregate or by evaluating an arithmetic expression. An expression is first cut into tokens, and
// field names are already replaced by their numbers at that stage, so the parser sees numbers and
// operators alone. The parser is a recursive descent: expr calls term, term calls factor, and
// factor calls expr again for brackets, all moving one shared position forward.
constexpr std::string_view operators = "+-*/()";

bool ends_name(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
         operators.find(c) != std::string_view::npos;
}

// Takes the first value alone when the lookup gives several; a field without a value, or with one
// that is no number, counts as 0.
double field_number(const ValueLookup &lookup, std::string_view name) {
  const auto values = lookup(name);
  if (values.empty())
    return 0;
  return make_number(values.front()).value_or(0);
}

// Binds tighter than expr, so 2+3*4 gives 14. A division by zero is not stopped here: it yields an
// infinity or NaN, which calculate refuses at the end.
std::optional<double> term(const std::vector<T> &t, std::size_t &pos, std::size_t depth) {
  auto value = factor(t, pos, depth);
  if (!value)
    return std::nullopt;
  while (pos < t.size() && t[pos].kind == T::Kind::Op && (t[pos].op == '*' || t[pos].op == '/')) {
    const char op = t[pos++].op;
    const auto rhs = factor(t, pos, depth);
    if (!rhs)
      return std::nullopt;
    *value = op == '*' ? *value * *rhs : *value / *rhs;
  }
  return value;
}

} // namespace

std::optional<std::vector<T>> tokens(std::string_view e, const ValueLookup &lookup) {
  std::vector<T> out;
  std::size_t i = 0;
  while (i < e.size()) {
    const char c = e[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (operators.find(c) != std::string_view::npos) {
      out.push_back({T::Kind::Op, 0, c});
      ++i;
    } else if ((c >= '0' && c <= '9') || c == '.') {
      const std::size_t start = i;
      while (i < e.size() && ((e[i] >= '0' && e[i] <= '9') || e[i] == '.'))
        ++i;
      const auto number = detail::read_decimal(e.substr(start, i - start));
      if (!number)
        return std::nullopt;
      out.push_back({T::Kind::Num, *number, 0});
    } else {
      std::string name;
      while (i < e.size() && !ends_name(e[i])) {
        if (e[i] == '\\' && i + 1 < e.size())
          ++i;
        name.push_back(e[i++]);
      }
      out.push_back({T::Kind::Num, field_number(lookup, name), 0});
    }
  }
  return out;
}

std::optional<double> expr(const std::vector<T> &t, std::size_t &pos, std::size_t depth) {
  auto value = term(t, pos, depth);
  if (!value)
    return std::nullopt;
  while (pos < t.size() && t[pos].kind == T::Kind::Op && (t[pos].op == '+' || t[pos].op == '-')) {
    const char op = t[pos++].op;
    const auto rhs = term(t, pos, depth);
    if (!rhs)
      return std::nullopt;
    *value = op == '+' ? *value + *rhs : *value - *rhs;
  }
  return value;
}

// Depth grows with each bracket and each minus sign, which bounds the recursion on input such as a
// long run of "(".
std::optional<double> factor(const std::vector<T> &t, std::size_t &pos, std::size_t depth) {
  if (depth > max_notation_depth || pos >= t.size())
    return std::nullopt;
  const T &token = t[pos++];
  if (token.kind == T::Kind::Num)
    return token.num;
  if (token.op == '(') {
    const auto inner = expr(t, pos, depth + 1);
    if (!inner || pos >= t.size() || t[pos].kind != T::Kind::Op || t[pos].op != ')')
      return std::nullopt;
    ++pos;
    return inner;
  }
  // The minus takes one factor, so -2*3 is read as (-2)*3.
  if (token.op == '-') {
    const auto inner = factor(t, pos, depth + 1);
    if (!inner)
      return std::nullopt;
    return -*inner;
  }
  return std::nullopt;
}

} // namespace eval_notation

std::optional<std::string> calculate(const Calculate &calculation, const ValueLookup &lookup) {
  if (const auto *simple = std::get_if<Calculate::Simple>(&calculation.value)) {
    std::vector<double> numbers;
    bool filled = false; // some value is more than white space
    for (const auto &name : simple->fields)
      for (const auto &value : lookup(name)) {
        // A value that is no number still enters the list as 0 and counts in the average: 10 and
        // such a value average to 5.
        numbers.push_back(make_number(value).value_or(0));
        filled = filled || !text::trim(value).empty();
      }
    // A product of nothing filled in is nothing, not the 1 it starts from: a reset form shows
    // its product field empty.
    if (simple->op == SimpleOp::Product && !filled)
      return std::string();
    double result = 0;
    switch (simple->op) {
    case SimpleOp::Sum:
      for (double v : numbers)
        result += v;
      break;
    case SimpleOp::Product:
      result = 1;
      for (double v : numbers)
        result *= v;
      break;
    case SimpleOp::Average:
      for (double v : numbers)
        result += v;
      result = numbers.empty() ? 0 : result / static_cast<double>(numbers.size());
      break;
    case SimpleOp::Minimum:
      result = numbers.empty() ? INFINITY : *std::min_element(numbers.begin(), numbers.end());
      break;
    case SimpleOp::Maximum:
      result = numbers.empty() ? INFINITY : *std::max_element(numbers.begin(), numbers.end());
      break;
    }
    // The infinity that stands for a minimum or maximum of no values ends here as "0", as does a
    // sum or product that overflows.
    return std::isfinite(result) ? plain_number_text(result) : std::string("0");
  }
  if (const auto *notation = std::get_if<Calculate::Notation>(&calculation.value)) {
    const auto t = eval_notation::tokens(notation->expression, lookup);
    if (!t)
      return std::nullopt;
    std::size_t pos = 0;
    const auto value = eval_notation::expr(*t, pos, 0);
    // Tokens left over mean the expression was malformed, as in "2 3", where expr stops after the
    // 2. Unlike the aggregates, a result that is not finite gives no value here.
    if (!value || pos != t->size() || !std::isfinite(*value))
      return std::nullopt;
    return plain_number_text(*value);
  }
  return std::nullopt;
}

} // namespace folvex_forms::af
