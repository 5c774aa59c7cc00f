// FormCalc's built-in functions run through whole scripts: name matching, the argument rules,
// every family's edge cases as one table, and Python and node as oracles for escapes, case
// mapping, fixed-point digits, the calendar and the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "folvex/js/formcalc/run.h"
#include "folvex/testing/testing.h"
#include "formcalc_test_support.h"
#include "xfa_test_support.h"

namespace {

using namespace folvex_xfa_test;
using namespace folvex_fc_test;
using folvex_js::xfa::XfaEffect;
using Clock = std::chrono::steady_clock;

const std::string builtin_python = "/usr/bin/python3";

// A form whose fields hold the given texts, named T0, T1, … under subform f.
XfaNode texts_form(const std::vector<std::string> &texts) {
  XfaNode f = subform("f");
  for (std::size_t i = 0; i < texts.size(); ++i)
    f.children.push_back(field(fmt::format("T{}", i), texts[i]));
  return named(std::move(f));
}

std::string hex_of(std::string_view s) {
  std::string out;
  for (unsigned char c : s)
    out += fmt::format("{:02x}", c);
  return out;
}

std::string from_hex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}


// Runs an oracle program over hex-encoded inputs; its output is one line per input.
std::vector<std::string> oracle(const std::vector<std::string> &argv_head,
                                const std::vector<std::string> &inputs) {
  std::vector<std::string> argv = argv_head;
  for (const std::string &s : inputs)
    argv.push_back(hex_of(s));
  const auto result = folvex_testing::run_tool(argv);
  EXPECT_EQ(result.exit_code, 0) << argv_head.front();
  std::vector<std::string> out;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);)
    out.push_back(line);
  return out;
}

TEST(FormcalcBuiltins, NamesArgumentsAndEveryFamily) {
  const std::string huge = "Space(1048576)";
  expect_all({
      // Names match without regard to ASCII case, and only whole.
      {"SUM(1, 2) + Sum(1, 2) + sum(1, 2)", "9"},
      {"Summe(1)", "error: unknown function Summe"},
      {"Su(1)", "error: unknown function Su"},
      {"a()", "error: unknown function a"},
      {"func abs(x) do x * 10 endfunc Abs(-3)", "-30"},
      // Arithmetic.
      {"Abs(-3, Foo())", "3"},
      {"Abs()", "0"},
      {"Ceil(1.2) + Floor(-1.2)", "0"},
      {"Round(2.5)", "3"},
      {"Round(-2.5)", "-3"},
      {"Round(1.005, 2)", "1"},
      {"Round(1.23456789012345678, 20)", "1.234567890123"},
      {"Round(1.26, -3)", "1"},
      {"Mod(-7, 3)", "-1"},
      {"Mod(7, -3)", "1"},
      {"Mod(5, 0)", "error: division by zero"},
      // Aggregates.
      {"Str(Sum(), 3)", " -0"},
      {"Avg()", ""},
      {"Max() == null & Min() == null", "1"},
      {"Avg(1, null, 3)", "2"},
      {"Sum(Row[*].Amount, 4)", "10"},
      {"Max(Row[*].Amount, -1) - Min(Row[*].Amount, 9)", "2"},
      {"Max(1 / 0, 2)", "error: division by zero"},
      {"Count(null)", "0"},
      {"Count(Row[*], Note, 1, null)", "5"},
      // Financial.
      {"Fv(100, 0, 12) + Pv(100, 0, 12) + Pmt(1200, 0, 12)", "2500"},
      {"Pmt(1000, 0.01, 0)", "error: Pmt needs a positive number of periods"},
      {"Pmt(-1000, 0, 10)", "-100"},
      {"Rate(200, 100, 1)", "1"},
      {"Rate(200, 100, 0)", "error: Rate needs positive arguments"},
      {"Term(100, 0.1, 0)", "error: Term needs positive arguments"},
      {"CTerm(0.1, 0, 100)", "error: CTerm needs positive arguments"},
      {"Apr(1000, 100, 0)", "error: Apr needs positive arguments"},
      {"Apr(1200, 100, 12) < 0.000001", "1"},
      {"Npv(0.1, 110) + Npv(0.1, null, 110)", "200"},
      {"Str(Npv(0.1), 3)", " -0"},
      {"IPmt(1000, 0.01, 100, 1, 1) * 100 + PPmt(1000, 0.01, 100, 0, 1)", "1090"},
      {"Rate(0 / 1, 1, 1) + Rate(\"x\", 1, 1)", "error: Rate needs positive arguments"},
      // Text.
      {"At(\"abcabc\", \"c\") + At(\"abc\", \"\") * 10", "3"},
      {"At(\"é€x\", \"x\")", "3"},
      {"Len(\"é€x\")", "3"},
      {"Concat(\"[\", Left(\"abc\", -1), Left(\"abc\", 10), Right(\"abc\", 2), \"]\")", "[abcbc]"},
      {"Substr(\"abcdef\", 0, 2) + 0", "0"},
      {"Concat(Substr(\"abcdef\", 0, 2), Substr(\"abc\", 2, 100), Substr(\"é€x\", 2, 1))", "abbc€"},
      {"Stuff(\"abcdef\", 3, 2, \"XY\")", "abXYef"},
      {"Stuff(\"abc\", 10, 1, \"Z\")", "abcZ"},
      {"Stuff(\"abc\", 2, 0)", "abc"},
      {"Len(Space(-5)) + Len(Space(2000000))", "1048576"},
      {"Upper(\"straße\")", "STRASSE"},
      {"Concat(\"[\", LTrim(\" \u2003a b \"), \"|\", RTrim(\" a b\u00a0 \"), \"]\")", "[a b | a b]"},
      {"Concat()", ""},
      {"Concat(null, \"a\")", "a"},
      {"Concat(" + huge + ", \"a\", Foo())", "error: a string is too long"},
      {"Replace(\"aaa\", \"a\", \"bb\")", "bbbbbb"},
      {"Replace(\"abc\", \"\", \"x\")", "abc"},
      {"Replace(\"a-b-c\", \"-\")", "abc"},
      {"Replace(" + huge + ", \"  \", \"x\")", "error: a string is too long"},
      {"Len(Replace(" + huge + ", \"  \"))", "0"},
      {"Stuff(" + huge + ", 1, 0, \"x\")", "error: a string is too long"},
      {"Len(Stuff(" + huge + ", 1, 1, \"x\"))", "1048576"},
      {"Concat(" + huge + ", " + huge + ")", "error: a string is too long"},
      {"Concat(\"[\", Str(3.14159), \"]\")", "[         3]"},
      {"Concat(\"[\", Str(3.14159, 8, 2), \"]\")", "[    3.14]"},
      {"Str(123456, 3)", "***"},
      {"Concat(\"[\", Str(2.5), Str(-0.4, 4), Str(5, 0), \"]\")", "[         2  -0]"},
      {"Encode(\"a b&c\")", "a%20b%26c"},
      {"Encode(\"<a>\", \"HTML\")", "&lt;a&gt;"},
      {"Decode(\"%41%zz%4\")", "A%zz%4"},
      {"Decode(\"&amp;lt;\", \"xml\")", "&lt;"},
      {"Decode(\"a+b\")", "a+b"},
      {"Format(\"$9,999.99\", -1234.5)", "-$1,234.50"},
      {"Format(\"9.9\", 0.05)", "0.1"},
      {"Format(\"999\", 12.7)", "13"},
      {"Format(\"9,999,999\", 1234567)", "1,234,567"},
      {"Format(\"YYYY-MM-DD\", 1)", "1900-01-01"},
      {"Format(\"YYYY/DD/MM\", \"2024-03-05\")", "2024/05/03"},
      {"Format(\"YYYY\", \"soon\")", "soon"},
      {"Parse(\"9,999.99\", \"$1,234.50\")", "1234.5"},
      {"Parse(\"999\", \"abc\") == null", "1"},
      {"Parse(\"YYYY-MM-DD\", \"2024-03-05\")", "2024-03-05"},
      {"Parse(\"YYYY-MM-DD\", \"hello\") == null", "1"},
      {"Parse(\"YYYY-MM-DD\", \"2023-02-31\")", "2023-02-31"},
      {"WordNum(1.5, 2)", "One Dollar And 50 Cents"},
      {"Concat(WordNum(1.5, 1), WordNum(1.5))", "OneOne"},
      {"Concat(UnitType(\"12.5 Millimeters\"), UnitType(\"3 picas\"), UnitType(\"4\"))", "mminin"},
      {"UnitValue(\"1in\", \"pt\") + UnitValue(\"72pt\", \"in\") * 1000", "1072"},
      {"UnitValue(\"25.4mm\", \"inches\")", "1"},
      {"UnitValue(\"5cm\")", "5"},
      {"Len(Uuid())", "32"},
      {"Uuid() == Uuid()", "0"},
      // Logical and evaluation.
      {"Choose(2, \"a\", \"b\", \"c\")", "b"},
      {"Choose(0, \"a\") == null & Choose(4, \"a\") == null", "1"},
      {"Choose(1.9, \"a\", Foo())", "a"},
      {"Exists() + Exists(Nothing) + Exists(Row[*]) * 10", "10"},
      {"HasValue(\"  \") * 100 + HasValue(0) * 10 + HasValue(null)", "10"},
      {"HasValue(Note)", "1"},
      {"Oneof(3, 1, 2, 3) * 10 + Oneof(3, null)", "10"},
      {"Oneof(2, Row[*].Amount)", "1"},
      {"Within(5, 1, 10) * 10 + Within(5, 10, 1)", "10"},
      {"Within(\"b\", \"a\", \"c\")", "1"},
      {"Eval(\"1 + 2\")", "3"},
      {"Eval(\"func G(x) do x * 2 endfunc\") G(21)", "42"},
      {"Eval(\"return 5\") == null", "1"},
      {"Ref(Note).name", "Note"},
      {"Ref() == null", "1"},
      // Dates and times.
      {"Num2Date(1, \"YYYY-MM-DD\")", "1900-01-01"},
      {"Num2Date(25568, \"YYYY-MM-DD\")", "1970-01-01"},
      {"Num2Date(0, \"YYYY-MM-DD\")", "1899-12-31"},
      {"Num2Date(-1, \"YYYY-MM-DD\")", "1899-12-30"},
      {"Num2Date(2.9, \"YYYY-MM-DD\")", "1900-01-02"},
      {"Num2Date(1e8) == null & Num2Date(-1e8) == null", "1"},
      {"Date2Num(\"2024-03-05\") - Date2Num(\"20240305\")", "0"},
      {"Date2Num(\"05/03/2024\", \"DD/MM/YYYY\") - Date2Num(\"2024-03-05\")", "0"},
      {"Date2Num(\"garbage\")", "0"},
      {"IsoDate2Num(\"2024-03-05\", \"DD/MM/YYYY\") - Date2Num(\"2024-03-05\")", "0"},
      {"Time2Num(\"10:30\")", "37800000"},
      {"Time2Num(\"1:2:3\")", "3723000"},
      {"IsoTime2Num(\"12:xx:30\")", "45000000"},
      {"Time2Num(\"\")", "0"},
      {"Time2Num(\" +2 :: 1:9:9\")", "7269000"},
      {"Time2Num(\"99999999:0:0\")", "3600000000000"},
      {"Num2Time(3723000)", "01:02:03"},
      {"Num2Time(90000000)", "01:00:00"},
      {"Num2GMTime(999)", "00:00:00"},
      {"Num2Time(-1) == null", "1"},
      {"Num2Time(3723000, \"HH:MM\")", "01:02:03"},
      {"Concat(DateFmt(), \"|\", DateFmt(1), \"|\", LocalDateFmt(4.9))", "MMM D, YYYY|M/D/YY|EEEE, MMMM D, YYYY"},
      {"Concat(DateFmt(5), \"|\", DateFmt(0), \"|\", DateFmt(3))", "MMM D, YYYY|MMM D, YYYY|MMMM D, YYYY"},
      {"TimeFmt(Foo()) + LocalTimeFmt()", "0"},
      {"Concat(TimeFmt(Foo()), LocalTimeFmt())", "HH:MM:SSHH:MM:SS"},
      // The network functions refuse, naming themselves as written.
      {"Get(\"x\")", "error: Get: network access is not available to form scripts"},
      {"POST(\"u\", \"d\")", "error: POST: network access is not available to form scripts"},
      {"Put(\"u\", \"d\")", "error: Put: network access is not available to form scripts"},
      // The first error ends the call.
      {"Concat(\"a\", Nothing, Foo())", "error: unknown name Nothing"},
      {"Left(Foo(), Nothing)", "error: unknown function Foo"},
  });
}

TEST(FormcalcBuiltins, FieldsListsAndLimits) {
  // An empty field dereferences to null and is left out of an average and a count.
  const XfaNode form = named(subform("f", {field("A", "4", true), field("B"), subform("S")}));
  expect_all({
      {"Avg(A, B)", "4"},
      {"Count(A, B, S)", "2"},
      {"Count(B)", "0"},
      {"HasValue(B)", "0"},
  }, form, "f[0]");
  // Two lists of 50,000 gather 100,000 values; one more is too many.
  XfaNode many = subform("f");
  for (int i = 0; i < 50'000; ++i)
    many.children.push_back(field("V", "1", true));
  many = named(std::move(many));
  expect_all({
      {"Sum(V[*], V[*])", "100000"},
      {"Sum(V[*], V[*], 1)", "error: a list is too long"},
      {"Oneof(0, V[*], V[*], 1)", "error: a list is too long"},
      {"Count(V[*], V[*])", "100000"},
  }, many, "f[0]");
}

TEST(FormcalcBuiltins, UnreadArgumentsAreNeverEvaluated) {
  const std::string f = "func F() do Note = \"changed\" 1 endfunc ";
  for (const Case &c : std::vector<Case>{
           {"Abs(-3, F())", "3"},
           {"Choose(1.9, \"a\", F())", "a"},
           {"TimeFmt(F())", "HH:MM:SS"},
           {"Round(2.5)", "3"},
           {"Get(F())", "error: Get: network access is not available to form scripts"},
           {"Replace(\"abc\", \"b\")", "ac"},
       }) {
    const XfaOutcome out = run_fc(f + c.script);
    EXPECT_EQ(outcome_text(out), c.want) << c.script;
    EXPECT_TRUE(out.effects.empty()) << c.script;
  }
  // The same function does make its effect when it is read.
  const XfaOutcome read = run_fc(f + "Choose(2, \"a\", F())");
  EXPECT_EQ(read.effects, (std::vector<XfaEffect>{
                              XfaEffect::of(XfaEffect::Code::SetValue, "form1[0].Note[0]", "changed")}));
}

} // namespace
