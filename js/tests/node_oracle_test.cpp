// The read-back of a run against node: the same ES5 snippets over generated values, with
// event.value, event.rc and the completion value converted as node's ToString and ToBoolean say.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "js_test_support.h"

namespace {

using folvex_js::Outcome;
using folvex_js_test::run_script;

// Evaluates a list of JavaScript expressions both in node and through run_script, and compares
// three conversions of each as one joined string. Node runs once for the whole list and prints one
// line per expression, so the two sides are matched by position alone and no converted value may
// contain a line feed. The generator has a constant seed, so a failing expression comes back on
// the next run.
std::vector<std::string> generated_values() {
  std::vector<std::string> values = {
      "203557369388796.625", "0.1 + 0.2", "1e21", "1e-7", "123e-20", "-0", "NaN", "-Infinity",
      "Math.pow(2, 53) + 2", "5e-324", "1.7976931348623157e308", "-1 / 3", "100", "0.000001",
      "''", "'0'", "'abc'", "'false'", "' '", "'\\u00e9\\ud83d\\ude00'", "true", "false", "null",
      "undefined", "[1, 2]", "[[]]", "[null, undefined, 3]", "{}",
      "({toString: function () { return 'T'; }})", "({valueOf: function () { return 4; }})",
      "new Number(0)", "new String('')", "new Boolean(false)", "[0.1, -0, 1e25]"};
  std::mt19937_64 gen(2026);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  // Seventeen significant digits are enough for a double to be parsed back to exactly the same
  // value.
  for (int i = 0; i < 150; ++i)
    values.push_back(fmt::format("{:.17g}", mantissa(gen) * std::pow(10.0, exponent(gen))));
  // The shift leaves 52 bits, which a double holds exactly, and dividing by 8 only moves the
  // exponent; 5 becomes 0.625.
  for (int i = 0; i < 50; ++i)  // halves and eighths of large integers: exact ties in digits
    values.push_back(fmt::format("{}", static_cast<double>(gen() >> 12) / 8.0));
  return values;
}

TEST(JsNodeOracle, ValueRcAndResultReadBackAsNodeConvertsThem) {
  if (!folvex_testing::require_tool("node"))
    return;
  const std::vector<std::string> values = generated_values();
  std::string list;
  for (const std::string &v : values) {
    std::string quoted;
    for (char c : "var x = " + v + "; event.value = x; event.rc = x; x") {
      if (c == '\\' || c == '\'')
        quoted.push_back('\\');
      quoted.push_back(c);
    }
    list += "'" + quoted + "',";
  }
  // Null and undefined both give an empty event.value, but as completion values null gives an
  // empty text and undefined gives <absent>.
  const std::string node_script =
      "var event = {}; console.log([" + list +
      "].map(function (s) { var r = eval(s); return [event.value == null ? '' : String(event.value),"
      " String(Boolean(event.rc)), r === undefined ? '<absent>' : r === null ? '' : String(r)]"
      ".join('\\u0001'); }).join('\\n'));";
  const auto oracle = folvex_testing::run_tool({"node", "-e", node_script});
  ASSERT_EQ(oracle.exit_code, 0);
  std::vector<std::string> expected;
  // The line feed that console.log adds ends the last line and leaves start at the size, so no
  // empty entry follows.
  for (std::size_t start = 0; start < oracle.output.size();) {
    const std::size_t end = oracle.output.find('\n', start);
    expected.push_back(oracle.output.substr(start, end - start));
    start = end == std::string::npos ? oracle.output.size() : end + 1;
  }
  // Must stop the test on a mismatch, since the loop below indexes expected by the position in
  // values.
  ASSERT_EQ(expected.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    const Outcome out = run_script("var x = " + values[i] + "; event.value = x; event.rc = x; x");
    ASSERT_FALSE(out.error) << *out.error;
    const std::string ours = out.value + "\x01" + (out.rc ? "true" : "false") + "\x01" +
                             out.result.value_or("<absent>");
    EXPECT_EQ(ours, expected[i]);
  }
}

} // namespace
