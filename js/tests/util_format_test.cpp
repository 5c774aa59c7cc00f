// util.printf, util.printd and util.printx: the table of cases and the outside oracles (Python's
// format for digits and grouping, node's Date getters and case mappings).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "js_test_support.h"

namespace {

using folvex_js::Outcome;
using folvex_js_test::run_script;

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return out;
}

class UtcZone : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

std::string result_or_error(const std::string &script) {
  const Outcome out = run_script(script);
  if (out.error)
    return "error:" + *out.error;
  return out.result.value_or("<absent>");
}

TEST_F(UtcZone, FormattingTable) {
  // The date 31 January 2024, 23:59:58, built in the run's time zone.
  const std::string date = "new Date(2024, 0, 31, 23, 59, 58)";
  struct Case {
    std::string call;
    std::string result;
  };
  const Case cases[] = {
      {"util.printf('%,0.2f', 1234567.891)", "1,234,567.89"},
      {"util.printf('%,2d', 1234567)", "1.234.567"},
      {"util.printf('%,3.1f', 1234.56)", "1234,6"},
      {"util.printf('%d', 1234567)", "1234567"},
      {"util.printf('%05d', -42)", "-0042"},
      {"util.printf('%+d', 5)", "+5"},
      {"util.printf('% d', 5)", " 5"},
      {"util.printf('%+ d', 5)", "+5"},
      {"util.printf('%5s', 'ab')", "   ab"},
      {"util.printf('%.3s', 'abcdef')", "abc"},
      {"util.printf('%x', 255)", "FF"},
      {"util.printf('%x', -1)", "FFFFFFFFFFFFFFFF"},
      {"util.printf('%08x', 255)", "      FF"},
      {"util.printf('%d', -0.7)", "0"},
      {"util.printf('%.0f', 2.5)", "2"},
      {"util.printf('%.0f', 3.5)", "4"},
      {"util.printf('%.2f', 1.005)", "1.00"},
      {"util.printf('%d', 'abc')", "NaN"},
      {"util.printf('%f', Infinity)", "inf"},
      {"util.printf('%f', -Infinity)", "-inf"},
      {"util.printf('100%')", "100"},
      {"util.printf('%d%%', 50)", "50%"},
      {"util.printf('%q', 7)", "7"},
      {"util.printf('%,5.1f|%,9d', 1234.25, -1234567)", "1234.2|-1234567"},
      {"util.printf('%,1d %,x9d %,', 1234, 5678, 9)", "1234     5,678 9"},
      {"util.printf('%#+08.2f', 3.14159)", "+0003.14"},
      {"util.printf('%s-%s-%s', 1)", "1--"},
      {"util.printf('%.2s', '\\ud83d\\ude00\\u00e9z')", "\xF0\x9F\x98\x80\xC3\xA9"},
      {"util.printf('%3s|', '\\u00e9')", "  \xC3\xA9|"},
      {"util.printf('%d', -0)", "0"},
      {"util.printf('%.1f', NaN)", "NaN"},
      {"util.printf('%x', 1e30) + util.printf('%x', NaN)", "7FFFFFFFFFFFFFFF0"},
      {"util.printf('%5', 'abc')", "  abc"},
      {"util.printf('')", ""},
      {"util.printf('%4097d')", "error:TypeError: util.printf width or precision exceeds 4096"},
      {"util.printf('%.4097f', 1)", "error:TypeError: util.printf width or precision exceeds 4096"},
      {"util.printf('%4096d', 1).length", "4096"},
      {"var s = ''; for (var i = 0; i < 257; i++) s += '%4096s'; util.printf(s)",
       "error:TypeError: util.printf output exceeds 1048576 bytes"},
      {"util.printd(0, " + date + ")", "D:20240131235958"},
      {"util.printd(1, " + date + ")", "2024.01.31 23:59:58"},
      {"util.printd(2, " + date + ")", "1/31/24 11:59:58 pm"},
      {"util.printd(2.9, " + date + ")", "1/31/24 11:59:58 pm"},
      {"util.printd(-1, " + date + ")", "1/31/24 11:59:58 pm"},
      {"util.printd('dddd, mmmm d, yyyy', " + date + ")", "Wednesday, January 31, 2024"},
      {"util.printd('ddd mmm', " + date + ")", "Wed Jan"},
      {"util.printd('h:MM tt', new Date(2024, 0, 1, 0, 5))", "12:05 am"},
      {"util.printd('t', new Date(2024, 0, 1, 13, 0))", "p"},
      {"util.printd('yy', new Date(2005, 0, 1))", "05"},
      {"var d = new Date(2000, 0, 1); d.setFullYear(800); util.printd('yyyy', d)", "0800"},
      {"util.printd('\\\\m', " + date + ")", "m"},
      {"util.printd('yyyy\\\\', " + date + ")", "2024\\"},
      {"util.printd('H:M:s HH:MM:ss', new Date(2024, 0, 1, 3, 4, 5))", "3:4:5 03:04:05"},
      {"util.printd('', " + date + ")", ""},
      {"util.printd('yyyy', 'text')", "error:TypeError: util.printd needs a Date"},
      {"util.printd('yyyy')", "error:TypeError: util.printd needs a Date"},
      {"util.printd('yyyy', new Date(NaN))", "error:TypeError: invalid date"},
      {"util.printd('yyyy', {getFullYear: 1})", "error:TypeError: util.printd needs a Date"},
      {"var f = function (v) { return function () { return v; }; };"
       " util.printd('yy mmm ddd h tt', {getFullYear: f(-1905), getMonth: f(13), getDate: f(2),"
       " getDay: f(-1), getHours: f(12), getMinutes: f(0), getSeconds: f(0)})",
       "-5 Feb Mon 12 pm"},
      {"var n = 0; var f = function () { n++; return 1; }; util.printd('', {getFullYear: f,"
       " getMonth: f, getDate: f, getDay: f, getHours: f, getMinutes: f, getSeconds: f}) + n",
       "7"},
      {"util.printx('(999) 999-9999', '5551234567')", "(555) 123-4567"},
      {"util.printx('999', 'a1b2c3d4')", "123"},
      {"util.printx('>AAA', 'x1y2z3')", "XYZ"},
      {"util.printx('<*', 'MiXeD')", "mixed"},
      {"util.printx('\\\\?\\\\?', 'anything')", "??"},
      {"util.printx('??', 'a')", "a"},
      {"util.printx('X?', '--a-')", "a-"},
      {"util.printx('>?=?<?', 'stra\\u00dfe'.slice(4) + 'aB')", "SSea"},
      {"util.printx('>*', 'stra\\u00dfe')", "STRASSE"},
      {"util.printx('A9', '\\u00e9\\u0661 2')", "\xC3\xA9" "2"},
      {"util.printx('XX', '\\u0661x')", "\xD9\xA1x"},
      {"util.printx('', 'abc') + util.printx('9', '') + util.printx('\\\\', 'a')", "\\"},
      {"util.printx('>-*', '\\ud801\\udc28b')", "-\xF0\x90\x90\x80" "B"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(result_or_error(c.call), c.result);
  }
}

TEST(JsUtilOracle, PrintfDigitsAndGroupsMatchPythonFormat) {
  if (!folvex_testing::require_tool("/usr/bin/python3"))
    return;
  std::mt19937_64 gen(132);
  std::vector<double> values = {2.5,    3.5,     0.125, 1.005,   -2.5,   0.5,   1.5,  1e15 + 0.5,
                                0.0,    -0.0,    999.995, 1234567.891, -0.001, 1e21, 123456789012.345};
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-4, 16);
  for (int i = 0; i < 120; ++i)
    values.push_back(mantissa(gen) * std::pow(10.0, exponent(gen)));
  for (int i = 0; i < 20; ++i)  // exact ties at two places
    values.push_back(static_cast<double>(static_cast<std::int64_t>(gen() % 2000000) - 1000000) / 8);
  std::string script = "var out = [];";
  std::string python = "import math\n";
  for (double v : values) {
    const std::string lit = fmt::format("{:.17g}", v);
    const std::string js = v == 0 && std::signbit(v) ? "-0" : lit;
    script += fmt::format("out.push(util.printf('%,0.2f|%d|%.0f|%,0d|%.3f', {0}, {0}, {0}, {0}, {0}));", js);
    python += fmt::format("v = float('{}')\nt = math.trunc(v)\n"
                          "print(format(v, ',.2f') + '|' + format(t, 'd') + '|' + format(v, '.0f')"
                          " + '|' + format(t, ',d') + '|' + format(v, '.3f'))\n",
                          v == 0 && std::signbit(v) ? "-0.0" : lit);
  }
  script += "out.join('\\n')";
  const Outcome out = run_script(script);
  ASSERT_FALSE(out.error) << *out.error;
  const auto oracle = folvex_testing::run_tool({"/usr/bin/python3", "-c", python});
  ASSERT_EQ(oracle.exit_code, 0);
  const std::string expected = oracle.output;
  const auto ours = lines_of(*out.result);
  auto theirs = lines_of(expected);
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    std::string t = theirs[i];
    SCOPED_TRACE(fmt::format("{:.17g}", values[i]));
    // Python writes a negative zero with its sign; printf takes no sign for it.
    if (values[i] == 0 && std::signbit(values[i]))
      t = "0.00|0|0|0|0.000";
    EXPECT_EQ(ours[i], t);
  }
}

TEST_F(UtcZone, PrintdPartsMatchNodeDateGetters) {
  if (!folvex_testing::require_tool("node"))
    return;
  std::mt19937_64 gen(61);
  std::uniform_int_distribution<std::int64_t> ms(-2'000'000'000'000LL, 4'000'000'000'000LL);
  std::vector<std::int64_t> stamps = {0, 86'399'999, -1, 951'782'400'000};
  for (int i = 0; i < 150; ++i)
    stamps.push_back(ms(gen));
  std::string list;
  for (std::int64_t s : stamps)
    list += fmt::format("{},", s);
  const std::string pattern = "yyyy|yy|m|mm|mmm|mmmm|d|dd|ddd|dddd|H|HH|h|hh|M|MM|s|ss|t|tt";
  const Outcome out = run_script(fmt::format(
      "[{}].map(function (t) {{ return util.printd('{}', new Date(t)); }}).join('\\n')", list,
      pattern));
  ASSERT_FALSE(out.error) << *out.error;
  const std::string node_script = fmt::format(
      "var M = ['January','February','March','April','May','June','July','August','September',"
      "'October','November','December'];"
      "var D = ['Sunday','Monday','Tuesday','Wednesday','Thursday','Friday','Saturday'];"
      "function p(n, w) {{ var s = String(Math.abs(n)); while (s.length < w - (n < 0 ? 1 : 0)) s = '0' + s;"
      " return (n < 0 ? '-' : '') + s; }}"
      "console.log([{}].map(function (t) {{ var d = new Date(t); var y = d.getFullYear(),"
      " mo = d.getMonth(), da = d.getDate(), wd = d.getDay(), h = d.getHours(), mi = d.getMinutes(),"
      " s = d.getSeconds(), h12 = h % 12 || 12, half = h < 12 ? 'am' : 'pm';"
      " return [p(y, 4), p(y % 100, 2), mo + 1, p(mo + 1, 2), M[mo].slice(0, 3), M[mo], da, p(da, 2),"
      " D[wd].slice(0, 3), D[wd], h, p(h, 2), h12, p(h12, 2), mi, p(mi, 2), s, p(s, 2), half[0], half]"
      ".join('|'); }}).join('\\n'));",
      list);
  const auto oracle = folvex_testing::run_tool({"env", "TZ=UTC", "node", "-e", node_script});
  ASSERT_EQ(oracle.exit_code, 0);
  const auto ours = lines_of(*out.result);
  const auto theirs = lines_of(oracle.output);
  ASSERT_EQ(ours.size(), stamps.size());
  ASSERT_EQ(theirs.size(), stamps.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(stamps[i]);
    EXPECT_EQ(ours[i], theirs[i]);
  }
}

TEST(JsUtilOracle, PrintxCaseCopiesMatchNodeCharacterByCharacter) {
  if (!folvex_testing::require_tool("node"))
    return;
  // Letters of the Latin, Greek, Cyrillic, Armenian and other blocks, ligatures and letters
  // above the basic plane, each mapped alone. U+019B is left out: node's Unicode (17) gives it
  // an upper case that the system's ICU (Unicode 15) does not know yet.
  std::vector<std::pair<char32_t, char32_t>> ranges = {
      {0x41, 0x19A}, {0x19C, 0x24F}, {0x370, 0x58F}, {0x1E00, 0x1FFF}, {0xFB00, 0xFB17}, {0x10400, 0x1044F}};
  std::string js_list;
  for (auto [from, to] : ranges)
    js_list += fmt::format("[{}, {}],", static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to));
  const std::string make =
      fmt::format("var s = ''; [{}].forEach(function (r) {{ for (var c = r[0]; c <= r[1]; c++) {{"
                  " if (c > 0xFFFF) {{ var v = c - 0x10000; s += String.fromCharCode(0xD800 + (v >> 10),"
                  " 0xDC00 + (v & 1023)); }} else s += String.fromCharCode(c); }} }});",
                  js_list);
  // One line per character: its upper-case copy, then its lower-case copy.
  const Outcome out = run_script(
      make + "var lines = []; for (var i = 0; i < s.length; i++) { var c = s.charAt(i);"
             " if (c >= '\\ud800' && c <= '\\udbff') c += s.charAt(++i);"
             " lines.push(util.printx('>?', c) + ' ' + util.printx('<?', c)); } lines.join('\\n')");
  ASSERT_FALSE(out.error) << *out.error;
  const auto oracle = folvex_testing::run_tool(
      {"node", "-e",
       make + "console.log(Array.from(s).map(function (c) { return c.toUpperCase() + ' ' +"
              " c.toLowerCase(); }).join('\\n'));"});
  ASSERT_EQ(oracle.exit_code, 0);
  const auto ours = lines_of(*out.result);
  const auto theirs = lines_of(oracle.output);
  ASSERT_EQ(ours.size(), theirs.size());
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < ours.size() && mismatches < 10; ++i)
    if (ours[i] != theirs[i]) {
      ++mismatches;
      ADD_FAILURE() << "character " << i << ": ours " << ours[i] << ", node " << theirs[i];
    }
  EXPECT_NE(std::find(ours.begin(), ours.end(), "SS \xC3\x9F"), ours.end());  // ß
}

} // namespace
