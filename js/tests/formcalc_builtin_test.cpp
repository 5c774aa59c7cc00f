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

#include "folvex/js/formcalc/interp.h"
#include "folvex/js/formcalc/run.h"
#include "folvex/testing/testing.h"
#include "formcalc_test_support.h"
#include "xfa_test_support.h"

namespace {

using namespace folvex_xfa_test;
using namespace folvex_fc_test;
using folvex_js::xfa::XfaEffect;
using Clock = std::chrono::steady_clock;

// Python is called without asking require_tool first, unlike node below.
const std::string builtin_python = "/usr/bin/python3";

// A form whose fields hold the given texts, named T0, T1, … under subform f.
XfaNode texts_form(const std::vector<std::string> &texts) {
  // The position of a text is its field's number, which the callers rely on when they write T0 or
  // T1 into scripts. The children go in before named is applied, as in the other forms here.
  XfaNode f = subform("f");
  for (std::size_t i = 0; i < texts.size(); ++i)
    f.children.push_back(field(fmt::format("T{}", i), texts[i]));
  return named(std::move(f));
}

// Hex carries quotes, line breaks and bytes above 0x7f unharmed through a command line. The loop
// variable is unsigned because a signed char would format such bytes as negative numbers; "é"
// becomes "c3a9".
std::string hex_of(std::string_view s) {
  std::string out;
  for (unsigned char c : s)
    out += fmt::format("{:02x}", c);
  return out;
}

// Digits are taken in pairs, so "c3a9" gives two bytes, an empty text gives none, and an odd digit
// at the end is dropped.
std::string from_hex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}


// Runs an oracle program over hex-encoded inputs; its output is one line per input.
std::vector<std::string> oracle(const std::vector<std::string> &argv_head,
                                const std::vector<std::string> &inputs) {
  // Every text takes one argument, even an empty one, so that the lines of output keep the order
  // of the inputs.
  std::vector<std::string> argv = argv_head;
  for (const std::string &s : inputs)
    argv.push_back(hex_of(s));
  const auto result = folvex_testing::run_tool(argv);
  // A failing tool is reported here, but its lines are still returned; the callers check their
  // number before using them.
  EXPECT_EQ(result.exit_code, 0) << argv_head.front();
  std::vector<std::string> out;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);)
    out.push_back(line);
  return out;
}

// A wanted text that starts with "error: " is the message of a failed run. Foo and Nothing are not
// defined, so a row that passes one and still gets a value proves the argument was not evaluated,
// as in Abs(-3, Foo()). Where both appear, the message shows which was read first: Concat("a",
// Nothing, Foo()) stops at Nothing.
TEST(FormcalcBuiltins, NamesArgumentsAndEveryFamily) {
  // This is spliced into scripts as source and makes a string of the greatest length:
  // Space(2000000) is cut to 1048576 too. One more character is an error, so Stuff may swap a
  // character for "x" but may not insert one.
  const std::string huge = "Space(1048576)";
  // The default form has three rows whose amounts add up to 6, so Sum with 4 gives 10, and Count
  // gives 3 rows + Note + 1 = 5, leaving null out. Npv skips null without using up a period: 110 /
  // 1.1 is 100 both times, hence 200. IPmt gives 10 and PPmt 90, so 10 * 100 + 90 = 1090. Time
  // parts that are empty or not numbers are skipped, not read as zero: "12:xx:30" is 12:30, or
  // 45000000 ms, and " +2 :: 1:9:9" is 2:01:09, its fourth number ignored.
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
      {"At(\"abcdefghéijklmnop€x\", \"x\") * 100 + Len(\"abcdefghéijklmnop€x\")", "1919"},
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
  // The bare names are looked up under f[0]. Avg divides 4 by one value, not two. Count gives 2
  // because the subform S counts as an item although it has no value, while the empty B does not.
  expect_all({
      {"Avg(A, B)", "4"},
      {"Count(A, B, S)", "2"},
      {"Count(B)", "0"},
      {"HasValue(B)", "0"},
  }, form, "f[0]");
  // Two lists of 50,000 gather 100,000 values; one more is too many.
  XfaNode many = subform("f");
  // All the fields share the name V, so V[*] gathers every one of them.
  for (int i = 0; i < 50'000; ++i)
    many.children.push_back(field("V", "1", true));
  many = named(std::move(many));
  // The limit applies to the values gathered over all arguments, so naming the same list twice
  // counts it twice, and Oneof is bound by it as well.
  expect_all({
      {"Sum(V[*], V[*])", "100000"},
      {"Sum(V[*], V[*], 1)", "error: a list is too long"},
      {"Oneof(0, V[*], V[*], 1)", "error: a list is too long"},
      {"Count(V[*], V[*])", "100000"},
  }, many, "f[0]");
}

TEST(FormcalcBuiltins, UnreadArgumentsAreNeverEvaluated) {
  // F leaves a trace when it runs, because it writes to Note; its last expression, 1, is its
  // value.
  const std::string f = "func F() do Note = \"changed\" 1 endfunc ";
  // Abs reads one argument, Choose truncates 1.9 to 1 and reads only that choice, and Get refuses
  // before it reads its address. The rows without F cover calls whose optional arguments are left
  // out.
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
  // Without this run an empty effects list above would prove little, as F might have had no effect
  // to record.
  EXPECT_EQ(read.effects, (std::vector<XfaEffect>{
                              XfaEffect::of(XfaEffect::Code::SetValue, "form1[0].Note[0]", "changed")}));
}

// Texts made of pieces that matter to escapes and case mapping, the same each run.
std::vector<std::string> generated_texts(const std::vector<std::string> &pieces, std::size_t count,
                                         std::uint32_t seed) {
  // The standard fixes the sequence of mt19937 for a seed, but not the results of its
  // distributions. Taking remainders keeps the texts equal on every platform.
  std::mt19937 random(seed);
  // The list starts with the empty text, which counts towards count.
  std::vector<std::string> out{""};
  while (out.size() < count) {
    std::string s;
    // Up to 11 pieces are joined, and neighbours can form new escapes: "%4" followed by "7" reads
    // as "%47".
    for (std::uint32_t n = random() % 12; n > 0; --n)
      s += pieces[random() % pieces.size()];
    out.push_back(s);
  }
  return out;
}

// The script's result for each text, the text standing in field Ti; parts joined by newlines.
std::vector<std::string> results_per_text(const std::vector<std::string> &texts,
                                          const std::string &script_of_t) {
  // The texts sit in fields and not in string literals, so quotes and percent signs in them need
  // no escaping in the script.
  const XfaNode form = texts_form(texts);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string script = script_of_t;
    // Every "@" is replaced, and the loop ends because a name such as T3 contains none. A script
    // therefore cannot use "@" for anything else.
    for (std::size_t at; (at = script.find("@")) != std::string::npos;)
      script.replace(at, 1, fmt::format("T{}", i));
    const XfaOutcome run = run_fc(script, form, "f[0]");
    EXPECT_FALSE(run.error) << script << ": " << run.error.value_or("");
    // A run without a result adds an empty text, which keeps ours[i] in step with texts[i].
    out.push_back(run.result.value_or(""));
  }
  return out;
}

// An oracle's line of comma-separated hex texts, decoded and joined by newlines.
std::string joined_from_hex(const std::string &line) {
  // Empty parts are kept, so "61,,62" gives "a", an empty line and "b". The loop ends at the part
  // with no comma after it; an empty line from the oracle is one empty part and gives an empty
  // text.
  std::string out;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t comma = line.find(',', start);
    if (!first)
      out += '\n';
    out += from_hex(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos)
      return out;
    start = comma + 1;
  }
}

void expect_oracle(const std::vector<std::string> &texts, const std::vector<std::string> &ours,
                   const std::vector<std::string> &theirs, const char *who) {
  // A short answer from the oracle would make the loop read past its end. A fatal assertion leaves
  // only this function, so the calling test goes on afterwards.
  ASSERT_EQ(theirs.size(), texts.size()) << who;
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(ours[i], joined_from_hex(theirs[i])) << who << " on " << texts[i];
}

TEST(FormcalcBuiltins, EscapesMatchPython) {
  // Whole escapes stand beside broken ones such as "%zz" and "%4". "%C3" alone decodes to a byte
  // that is not valid UTF-8, for which unquote puts in U+FFFD, so Decode must do the same. The
  // last two numbers are the count of texts and the seed.
  const auto texts = generated_texts(
      {"a", "Z", "7", "-", ".", "_", "~", " ", "&", "<", ">", "\"", "'", "%", "+", "/", "?", "=",
       "é", "€", "😀", "&amp;", "&lt;", "&gt;", "&quot;", "&#39;", "%41", "%e2%82%ac", "%C3", "%zz",
       "%4", "%7e"},
      80, 7);
  // The order of the four parts has to be that of outs in the Python program, since the joined
  // text is compared as a whole.
  const auto ours = results_per_text(
      texts, "Concat(Encode(@), \"\n\", Decode(@), \"\n\", Encode(@, \"xml\"), \"\n\", Decode(@, \"HTML\"))");
  // quote leaves "/" alone unless safe is empty. saxutils handles only "&", "<" and ">" by itself,
  // so the double quote is passed in a table both ways; "&#39;" is in neither and must stay as it
  // is.
  const auto theirs = oracle({builtin_python, "-c", R"(import sys, urllib.parse as u, xml.sax.saxutils as x
for h in sys.argv[1:]:
    s = bytes.fromhex(h).decode()
    outs = [u.quote(s, safe=''), u.unquote(s), x.escape(s, {'"': '&quot;'}), x.unescape(s, {'&quot;': '"'})]
    print(','.join(o.encode().hex() for o in outs))
)"}, texts);
  expect_oracle(texts, ours, theirs, "python");
}

TEST(FormcalcBuiltins, CaseMappingMatchesPythonAndNode) {
  // Many of these change length or depend on their neighbours: "ß" becomes "SS", the ligature "ﬁ"
  // becomes "FI", and a capital sigma lowers to "ς" at the end of a word but to "σ" elsewhere.
  // Random joins move such letters into and out of final position.
  const auto texts = generated_texts(
      {"a", "Z", " ", "-", "Σ", "σ", "ς", "ΟΔΟΣ", "ΑΣ", "straße", "İ", "ﬁ", "ŉ", "ǅ", "Ａ", "Ä", "ω",
       "ᾳ", "Ё", "ж", "1", "."},
      80, 11);
  const auto ours = results_per_text(texts, "Concat(Upper(@), \"\n\", Lower(@))");
  const auto python_says = oracle({builtin_python, "-c", R"(import sys
for h in sys.argv[1:]:
    s = bytes.fromhex(h).decode()
    print(','.join(o.encode().hex() for o in [s.upper(), s.lower()]))
)"}, texts);
  expect_oracle(texts, ours, python_says, "python");
  // Without node the test ends here with the Python comparison already made.
  if (!folvex_testing::require_tool("node"))
    return;
  // "--" ends node's own options, so no text can be taken for one. With -e there is no script path
  // in argv, which is why the texts start at index 1.
  const auto node_says = oracle({"node", "-e", R"(for (const h of process.argv.slice(1)) {
  const s = Buffer.from(h, 'hex').toString();
  console.log([s.toUpperCase(), s.toLowerCase()].map(o => Buffer.from(o).toString('hex')).join(','));
})", "--"}, texts);
  expect_oracle(texts, ours, node_says, "node");
}

TEST(FormcalcBuiltins, FixedPointDigitsMatchPython) {
  std::mt19937 random(5);
  // 2.5, 3.5, 0.125 and 0.375 are exact ties in binary, and printing sends them to the even digit:
  // 2.5 gives "2", although Round(2.5) is 3. 1.005 is stored slightly below its decimal form, so
  // two places give "1.00".
  std::vector<std::pair<double, int>> cases = {{2.5, 0}, {3.5, 0}, {-0.4, 0}, {-2.5, 0}, {0.125, 2},
                                               {0.375, 2}, {1e15 + 0.5, 0}, {0.05, 1}, {1.005, 2}};
  for (int i = 0; i < 60; ++i) {
    // The exponent runs from -4 to 13. The remainder is cast to int before 4 is taken off, as an
    // unsigned subtraction would wrap.
    const double magnitude = std::pow(10.0, static_cast<int>(random() % 18) - 4);
    // The fraction lies from -0.3 up to 0.7, so a good part of the numbers is negative.
    const double x = (static_cast<double>(random()) / 4294967296.0 - 0.3) * magnitude;
    // Every third number is rounded to a multiple of 1/16, which a double holds exactly, so that
    // real ties turn up among the random values. The places run from 0 to 20.
    cases.emplace_back(i % 3 == 0 ? std::round(x * 8) / 16 : x, static_cast<int>(random() % 21));
  }
  std::vector<std::string> inputs, ours;
  for (const auto &[x, places] : cases) {
    // fmt writes the shortest text that reads back as the same double, so the script and Python
    // start from the same number.
    inputs.push_back(fmt::format("{} {}", x, places));
    // With no places the picture has no decimal point; with two it is "9.99".
    const std::string picture = places == 0 ? "9" : "9." + std::string(static_cast<std::size_t>(places), '9');
    // The width of 60 exceeds the longest number drawn, which keeps Str from answering with stars,
    // and LTrim removes the padding it adds.
    const XfaOutcome run = run_fc(fmt::format("Concat(LTrim(Str({}, 60, {})), \"\n\", Format(\"{}\", {}))", x,
                                              places, picture, x));
    ours.push_back(run.result.value_or("error: " + run.error.value_or("")));
  }
  // The two forms part only at negative zero, which the rounding above can produce: "%.*f" prints
  // its sign, while x < 0 is false for it and leaves the pictured form without one.
  const auto theirs = oracle({builtin_python, "-c", R"(import sys
for h in sys.argv[1:]:
    x, p = bytes.fromhex(h).decode().split()
    x, p = float(x), int(p)
    plain = '%.*f' % (p, x)
    pictured = ('-' if x < 0 else '') + '%.*f' % (p, abs(x))
    print(','.join(o.encode().hex() for o in [plain, pictured]))
)"}, inputs);
  expect_oracle(inputs, ours, theirs, "python");
}

TEST(FormcalcBuiltins, DayNumbersMatchPythonsCalendar) {
  std::mt19937 random(3);
  std::vector<std::string> inputs, ours;
  std::vector<std::string> exprs;
  for (int i = 0; i < 240; ++i) {
    // Any month may get day 31, so dates that do not exist are drawn as well. The years have four
    // digits, as the patterns need.
    const auto y = 1000 + random() % 9000, m = 1 + random() % 12, d = 1 + random() % 31;
    // The cast to a signed type comes before the subtraction, so n can be negative. Counted from
    // the end of 1899 it reaches from about the year 1078 to 9839, inside the 1 to 9999 that
    // Python's date can hold.
    const auto n = static_cast<std::int64_t>(random() % 3'200'000) - 300'000;
    inputs.push_back(fmt::format("{} {} {} {}", y, m, d, n));
    // One day is written in three ways that must give one number, and the fourth part checks the
    // way back from a number to a date.
    exprs.push_back(fmt::format("Date2Num(\"{:04}-{:02}-{:02}\"), \",\", IsoDate2Num(\"{:04}{:02}{:02}\"), \",\", "
                                "Date2Num(\"{:02}/{:02}/{:04}\", \"DD/MM/YYYY\"), \",\", Num2Date({}, \"YYYY-MM-DD\")",
                                y, m, d, y, m, d, d, m, y, n));
  }
  for (const std::string &e : exprs) {
    const XfaOutcome run = run_fc("Concat(" + e + ")");
    ours.push_back(run.result.value_or("error: " + run.error.value_or("")));
  }
  // The days are added to the first of the month, because dt.date would reject 31 February; that
  // way the extra days run on into March. Commas separate plain texts here, so the lines are
  // compared directly, without hex.
  const auto theirs = oracle({builtin_python, "-c", R"(import sys, datetime as dt
base = dt.date(1899, 12, 31)
for h in sys.argv[1:]:
    y, m, d, n = map(int, bytes.fromhex(h).decode().split())
    days = str((dt.date(y, m, 1) + dt.timedelta(d - 1) - base).days)
    print(','.join([days, days, days, (base + dt.timedelta(n)).isoformat()]))
)"}, inputs);
  ASSERT_EQ(theirs.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(ours[i], theirs[i]) << inputs[i];
  // The day after the last of February runs into March.
  EXPECT_EQ(outcome_text(run_fc("Num2Date(Date2Num(\"2023-02-31\"), \"YYYY-MM-DD\")")), "2023-03-03");
}

TEST(FormcalcBuiltins, DateAndTimeReadTheWallClock) {
  const auto python_now = [] {
    const auto r = folvex_testing::run_tool({builtin_python, "-c", "import time; print(repr(time.time()))"});
    EXPECT_EQ(r.exit_code, 0);
    return std::stod(r.output);
  };
  // The script runs between two readings of another program's clock, so its time has to fall
  // between them.
  const double before = python_now();
  const XfaOutcome run = run_fc("Concat(Date(), \" \", Time())");
  const double after = python_now();
  ASSERT_TRUE(run.result) << run.error.value_or("");
  std::istringstream parts(*run.result);
  double day = 0, ms = 0;
  parts >> day >> ms;
  // 25568 is the number of 1970-01-01, as the table above shows, so this turns the day and the
  // milliseconds within it into milliseconds since the epoch.
  const double when_ms = (day - 25'568) * 86'400'000 + ms;
  // Time gives whole milliseconds, so the bounds are widened outwards to whole ones too.
  EXPECT_GE(when_ms, std::floor(before * 1000)) << *run.result;
  EXPECT_LE(when_ms, std::ceil(after * 1000)) << *run.result;
  // Through the clock a test gives: the epoch, a moment after it, and one before it.
  using std::chrono::system_clock;
  // Three days and 1.5 seconds give 25568 + 3 and 1500. Thirty hours before the epoch is held at
  // the epoch itself, with no negative day or time.
  for (const auto &[at, want] : std::vector<std::pair<system_clock::duration, std::string>>{
           {system_clock::duration::zero(), "25568 0"},
           {std::chrono::milliseconds(86'400'000LL * 3 + 1'500), "25571 1500"},
           {-std::chrono::hours(30), "25568 0"},
       }) {
    folvex_js::formcalc::Interp in;
    // The lambda captures at by value, so the clock stands still, and Date and Time in one script
    // see the same moment.
    in.wall_clock = [at] { return system_clock::time_point(at); };
    auto tree = folvex_js::formcalc::parse("Concat(Date(), \" \", Time())");
    ASSERT_TRUE(tree);
    auto ran = in.block(*tree);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(in.to_str(ran->second), want);
  }
}

TEST(FormcalcBuiltins, AtAndReplaceSearchInLinearTime) {
  // A needle of 512 KiB ending in "b" through 1 MiB of "a": a naive search compares ~5e11 times.
  const std::string hay(1 << 20, 'a');
  // This needle agrees with the hay everywhere except in its last byte, so a comparison from the
  // left runs through all of it at each position.
  const std::string miss = std::string((1 << 19) - 1, 'a') + "b";
  // Two copies fill the hay exactly, so Replace leaves nothing, and the match at the first byte
  // gives At its 1.
  const std::string hit(1 << 19, 'a');
  const XfaNode form = texts_form({hay, miss, hit});
  for (const Case &c : std::vector<Case>{
           {"At(T0, T1)", "0"},
           {"Len(Replace(T0, T1, \"x\"))", "1048576"},
           {"At(T0, T2)", "1"},
           {"Len(Replace(T0, T2))", "0"},
       }) {
    // Processor time is measured, not elapsed time, so that a busy machine does not fail the test.
    const auto start = folvex_testing::process_cpu_time();
    EXPECT_EQ(outcome_text(run_fc(c.script, form, "f[0]")), c.want) << c.script;
    EXPECT_LT(folvex_testing::process_cpu_time() - start, std::chrono::seconds(2)) << c.script;
  }
}

TEST(FormcalcBuiltins, ShortNeedlesAndTextEndsAreFoundWhereTheStandardLibraryFindsThem) {
  // Needles of every short length, many cut from the hay's last bytes, through hays whose sizes
  // fall on either side of the 32-byte blocks the search takes at a time.
  std::mt19937 random(29);
  for (int round = 0; round < 400; ++round) {
    // So few letters produce many partial matches.
    const std::string alphabet = round % 3 == 0 ? "ab" : "abcd";
    std::string hay(1 + random() % 300, 'a');
    for (char &c : hay)
      c = alphabet[random() % alphabet.size()];
    const std::size_t length = 1 + random() % std::min<std::size_t>(hay.size(), 80);
    // Odd rounds cut the needle from the very end of the hay, where a search by blocks has less
    // than a full block left. Even rounds cut it anywhere.
    const std::size_t from = round % 2 ? hay.size() - length : random() % (hay.size() - length + 1);
    std::string needle = hay.substr(from, length);
    // Neither alphabet has an "e", so these needles differ from real text in the last byte only
    // and are not found.
    if (round % 7 == 0)
      needle.back() = 'e';
    std::size_t count = 0;
    const std::size_t first = hay.find(needle);
    // The search resumes after the whole match, as Replace does, so overlapping matches do not
    // count: "aba" is found once in "ababa".
    for (std::size_t at = first; at != std::string::npos; at = hay.find(needle, at + length))
      ++count;
    // At counts from 1 and gives 0 for no match. Replace without a third argument deletes, so
    // "aba" in "ababa" must give "1 2".
    const std::string want = fmt::format("{} {}", first == std::string::npos ? 0 : first + 1,
                                         hay.size() - count * length);
    const std::string script = "Concat(At(T0, T1), \" \", Len(Replace(T0, T1)))";
    EXPECT_EQ(outcome_text(run_fc(script, texts_form({hay, needle}), "f[0]")), want)
        << "round " << round << ": " << needle << " in " << hay;
  }
}

TEST(FormcalcBuiltins, TextArgumentsHoldTheValueTheyHadWhenRead) {
  // F changes T0 after At and Replace have read it; a numeric field reads as its number.
  XfaNode form = subform("f");
  form.children.push_back(field("T0", "abc"));
  form.children.push_back(field("N", "007", true));
  form = named(std::move(form));
  const std::string f = "func F() do T0 = \"zzz\" \"b\" endfunc ";
  // F writes "zzz" to T0 and returns "b". At still finds "b" at 2 in the old "abc", where the new
  // text would give 0, while the later read in the same Concat sees "zzz". T0 in every position
  // gives 1 + 3 = 4. N reads as 7, so "0" is not found, its length is 1 and "7" becomes "8":
  // "018".
  expect_all({
      {f + "At(T0, F())", "2"},
      {f + "Replace(T0, F(), \"x\")", "axc"},
      {f + "Replace(T0, \"b\", F())", "abc"},
      {f + "Concat(At(T0, F()), T0)", "2zzz"},
      {"At(T0, T0) + Len(Replace(T0, T0, T0))", "4"},
      {"Concat(At(N, \"0\"), Len(N), Replace(N, \"7\", \"8\"))", "018"},
  }, form, "f[0]");
}

// The steps charged so far, read back from a Uuid text (steps times an odd 128-bit constant).
std::uint64_t steps_of_uuid(std::string_view hex) {
  using U128 = unsigned __int128;
  // 32 hex digits fill the 128 bits exactly, the first digit ending up highest.
  U128 product = 0;
  for (char c : hex)
    product = product * 16 + static_cast<U128>(std::stoi(std::string(1, c), nullptr, 16));
  // An odd number has an inverse modulo 2^128, so the multiplication can be undone. The constant
  // has to equal the one the identifiers are made with.
  const U128 k = (static_cast<U128>(0x9E3779B97F4A7C15ULL) << 64) | 0xF39CC0605CEDC835ULL;
  // An odd k is its own inverse in the low 3 bits, because k * k leaves 1 when divided by 8. The
  // rounds extend that to 6, 12, 24, 48, 96 and then all 128 bits, so seven are enough; overflow
  // wraps, which is the arithmetic wanted here.
  U128 inverse = k;  // Newton's iteration doubles the correct low bits each round
  for (int i = 0; i < 7; ++i)
    inverse *= 2 - k * inverse;
  return static_cast<std::uint64_t>(product * inverse);
}

TEST(FormcalcBuiltins, EvalIsChargedByLengthAndRunsOnTheSameInterpreter) {
  // The script is the single number 1 padded with spaces to 2^20 bytes, so parsing and running it
  // add hardly any steps to the charge for its length.
  const std::string source = "1" + std::string((1 << 20) - 1, ' ');
  const XfaNode form = texts_form({source});
  // Len reads the same argument at the same cost, so the difference is Eval's own charge.
  const XfaOutcome run = run_fc(
      "var a = Uuid() Len(T0) var b = Uuid() Eval(T0) var c = Uuid() Concat(a, \" \", b, \" \", c)", form, "f[0]");
  ASSERT_TRUE(run.result) << run.error.value_or("");
  const std::string &r = *run.result;
  // The identifiers are 32 digits long with a space between them, so they start at 0, 33 and 66.
  const std::uint64_t a = steps_of_uuid(r.substr(0, 32)), b = steps_of_uuid(r.substr(33, 32)),
                      c = steps_of_uuid(r.substr(66, 32));
  // The order is checked first because the differences below are unsigned and would wrap.
  ASSERT_LT(a, b);
  ASSERT_LT(b, c);
  // b - a holds the cost of Len and c - b that of Eval, each with one Uuid, so what they share
  // cancels out.
  const std::uint64_t extra = (c - b) - (b - a);
  // One step for every 16 bytes makes 65536. The upper bound allows 8 more for running the small
  // script itself.
  EXPECT_GE(extra, (1u << 20) / 16);
  EXPECT_LE(extra, (1u << 20) / 16 + 8);
  // The same steps give the same identifier, run after run.
  EXPECT_EQ(run_fc("Uuid()").result, run_fc("Uuid()").result);
  EXPECT_EQ(steps_of_uuid(*run_fc("Uuid()").result), steps_of_uuid(*run_fc("Uuid()").result));
  // Parse errors keep their line; a function it declares stays callable.
  expect_all({
      {"Eval(\"1 +\")", "error: line 1: unexpected end of line"},
      {"Eval(\"\n\n(\")", "error: line 3: unexpected end of script"},
      {"Eval(\"func Twice(x) do x * 2 endfunc\") Twice(4)", "8"},
  });
}

TEST(FormcalcBuiltins, AmortisationIsChargedAStepAPeriodUpToTenThousand) {
  // A payment below the interest never repays the loan, so every period up to the last is run.
  const auto steps_for = [](const std::string &count) {
    // The interest on 1000 at 0.01 is 10 a period, twice the payment of 5, so the debt grows and
    // no run ends early.
    const XfaOutcome run = run_fc("var a = Uuid() IPmt(1000, 0.01, 5, 1, " + count +
                                  ") var b = Uuid() Concat(a, \" \", b)");
    EXPECT_TRUE(run.result) << run.error.value_or("");
    // A failed run falls back to 65 zeros, the length of two identifiers and a space, so the
    // substr calls below stay in range.
    const std::string r = run.result.value_or(std::string(65, '0'));
    return steps_of_uuid(r.substr(33, 32)) - steps_of_uuid(r.substr(0, 32));
  };
  // Everything but the number of periods is the same in both runs, so their difference is exactly
  // the 5000 extra periods. Twice ten thousand costs no more, which shows where the charge stops
  // growing.
  const std::uint64_t five_thousand = steps_for("5000"), ten_thousand = steps_for("10000");
  EXPECT_EQ(ten_thousand - five_thousand, 5000u);
  EXPECT_EQ(steps_for("20000"), ten_thousand);
  // A first period of 0 is treated as 1, so both calls give the same interest.
  EXPECT_EQ(outcome_text(run_fc("IPmt(1000, 0.01, 5, 0, 1) - IPmt(1000, 0.01, 5, 1, 1)")), "0");
}

TEST(FormcalcBuiltins, LongNeedlesAreFoundWhereTheStandardLibraryFindsThem) {
  std::mt19937 random(17);
  for (int round = 0; round < 40; ++round) {
    const std::string alphabet = round % 2 ? "ab" : "abc";
    std::string hay(20'000 + random() % 5'000, 'a');
    // About seven characters in eight are the round's own letter, which gives long runs and
    // needles that nearly match in many places.
    for (char &c : hay)
      c = random() % 8 == 0 ? alphabet[random() % alphabet.size()] : alphabet[round % alphabet.size()];
    const std::size_t length = 64 + random() % 400;
    std::string needle = hay.substr(random() % (hay.size() - length), length);
    // Flipping the two low bits turns "a" into "b" and "b" into "a", so the needle misses its own
    // place by one byte. It may still occur elsewhere, which is why the expected answer comes from
    // find.
    if (round % 3 == 0)
      needle[random() % length] ^= 3;
    // This replaces whatever needle was chosen with one letter repeated, whose matches can
    // overlap.
    if (round % 5 == 0)
      needle = std::string(length, hay[0]);
    std::size_t count = 0, first = std::string::npos;
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + length)) {
      // npos is the largest value and the matches come in rising order, so the minimum keeps the
      // first one found.
      first = std::min(first, at);
      ++count;
    }
    const std::string want = fmt::format("{} {}", first == std::string::npos ? 0 : first + 1,
                                         hay.size() - count * length);
    EXPECT_EQ(outcome_text(run_fc("Concat(At(T0, T1), \" \", Len(Replace(T0, T1)))", texts_form({hay, needle}),
                                  "f[0]")),
              want)
        << "round " << round;
  }
}

} // namespace
