// FormCalc runs against a small form: values, operators, statements, functions, form access,
// every run-time error text, the limits, and one form scripted alike in both languages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "folvex/js/formcalc/run.h"
#include "folvex/js/script_thread.h"
#include "folvex/js/xfa/run.h"
#include "formcalc_test_support.h"
#include "xfa_test_support.h"

namespace {

using namespace folvex_xfa_test;
using namespace folvex_fc_test;
using folvex_js::xfa::XfaEffect;
using folvex_js::xfa::XfaOutcome;
using Code = XfaEffect::Code;
using Clock = std::chrono::steady_clock;

// Every row runs on its own copy of the order form with Total as the current node. Null is neither
// 0 nor an empty text: it equals only null, and both null < 1 and null >= 1 are false. Arithmetic
// on two nulls stays null, while null * 3 counts the null as 0 and a null divisor is a division by
// zero.
TEST(FormcalcRun, OperatorsAndConversions) {
  // Two texts that both read as numbers compare as numbers: "10" < "9" is 0, although as text "1"
  // sorts before "9". "x" > 5 falls back to text and is 1, where a number made from "x" would give
  // 0 > 5. The right side of | and & is not evaluated once the left decides, so 1/0 raises nothing
  // there. Results are rounded for display, which hides the binary tail of 0.1 + 0.2.
  expect_all({
      {"1 / 0", "error: division by zero"},
      {"0 / 0", "error: division by zero"},
      {"1 / null", "error: division by zero"},
      {"null + null", ""},
      {"null * 3", "0"},
      {"null == null", "1"},
      {"null == 0", "0"},
      {"null == \"\"", "0"},
      {"null <> 0", "1"},
      {"null < 1", "0"},
      {"null >= 1", "0"},
      {"\"10\" < \"9\"", "0"},
      {"\"abc\" < \"abd\"", "1"},
      {"\"1.0\" == \"1\"", "1"},
      {"\"a\" == \"A\"", "0"},
      {"\" 5 \" == 5", "1"},
      {"\"x\" > 5", "1"},
      {"not null", "1"},
      {"not \"0\"", "1"},
      {"not \"abc\"", "1"},
      {"not \"0.5\"", "0"},
      {"-null", ""},
      {"-\"\"", "0"},
      {"-\"\" == null", "0"},
      {"1 | (1/0)", "1"},
      {"0 & (1/0)", "0"},
      {"2 | 0", "1"},
      {"0.1 + 0.2", "0.3"},
      {"1 / 3", "0.333333333333"},
      {"\"12abc\" + 1", "13"},
      {"nan == nan", "0"},
      {"nan <> nan", "1"},
      {"infinity", "Infinity"},
      {"10 - 2 - 3", "5"},
      {"2 + 3 * 4", "14"},
      {"\"a\" & 1", "0"},
  });
}

// A script's text is that of its last value, so most rows end by naming the variable under test.
// Functions see and change the script's variables but keep their own to themselves, and must be
// defined before the call runs. Exit inside a function ends the whole script: r() leaves 5, and
// neither the 6 nor the 7 is reached.
TEST(FormcalcRun, StatementsLoopsAndFunctions) {
  // The sign of a step is ignored, so 1 upto 3 step -1 still makes three passes, while a step of 0
  // or an infinite end is refused. The loop keeps its own count: setting i to 10 in the body does
  // not shorten it. The downto row adds 10 + 7 + 4 + 1 = 22, and the continue row 1 + 3 + 4 + 5 =
  // 13. A var takes a field's value, not the field, so a later write to Note leaves x alone.
  expect_all({
      {"var n = 0 for i = 1 upto 3 step -1 do n = n + 1 endfor n", "3"},
      {"for i = 3 upto 1 do endfor i", "3"},
      {"for i = 1 upto 2 step 0 do endfor", "error: bad for loop bounds"},
      {"for i = 1 upto infinity do endfor", "error: bad for loop bounds"},
      {"var n = 0 for i = 1 upto 3 do i = 10 n = n + 1 endfor n", "3"},
      {"var s = 0 for i = 10 downto 1 step 3 do s = s + i endfor s", "22"},
      {"var n = 0 while 1 do n = n + 1 if n == 5 then break endif endwhile n", "5"},
      {"var n = 0 foreach v in (1, null, 3) do n = n + v endfor n", "4"},
      {"var n = 0 foreach r in (Row[*].Amount) do n = n + r endfor n", "6"},
      {"var x = 0 for i = 1 upto 5 do if i == 2 then continue endif x = x + i endfor x", "13"},
      {"func F(a, b) do return a * b endfunc f(6, 7)", "42"},
      {"func g() do var inner = 1 endfunc g() inner", "error: unknown name inner"},
      {"var shared = 1 func bump() do shared = shared + 1 endfunc bump() shared", "2"},
      {"func p(a, a) do a endfunc p(1, 2)", "2"},
      {"func q(a, b) do b endfunc q(1)", ""},
      {"func r() do 5 exit 6 endfunc var v = r() 7", "5"},
      {"r2() func r2() do 1 endfunc", "error: unknown function r2"},
      {"Sum(1, 2)", "3"},
      {"func loop() do loop() endfunc loop()", "error: the script is nested too deeply"},
      {"var x = Note x", "hello"},
      {"var x = Note Note = \"changed\" x", "hello"},
      {"if 0 then 1 elseif 0 then 2 endif", ""},
      {"if 0 then 1 else 3 endif", "3"},
      {"do 8 end", "8"},
      {"throw \"stop\"", "error: stop"},
      {"throw 12 + 1", "error: 13"},
      {"var x = 1 x = 2 x", "2"},
      {"nobody = 1", "error: unknown name nobody"},
      {"1 + 1 = 3", "error: cannot assign to that"},
      {"(1)(2)", "error: not a function"},
      {"null.f()", "error: no object to call f on"},
      {"\"txt\".upper()", "error: txt has no method upper"},
      {"(5).f()", "error: 5 has no method f"},
      {"5.f()", "error: unknown function f"},  // the number is 5. and then a call of f
      {"$event.target.name", "Total"},
      {"$event.newText", "typed"},
      {"$event.PREVTEXT", "before"},
      {"$event.change == \"\" & $event.shift == 0", "1"},
      {"Concat", "error: unknown name Concat"},
      {"_Nothing", "error: unknown instance manager _Nothing"},
      {"x = 1 y", "error: unknown name x"},
      {"return 4", "4"},
      {"", ""},
  });
  // The fourth argument is the loop budget. Together with the next check it pins the edge: exactly
  // 50 passes are allowed, and the one after them is the error.
  EXPECT_EQ(outcome_text(run_fc("while 1 do endwhile", order_form(), "form1[0]", 50)),
            "error: the script looped too many times");
  EXPECT_EQ(outcome_text(run_fc("var i = 0 while i < 50 do i = i + 1 endwhile i", order_form(), "form1[0]", 50)), "50");
  // With the loop budget out of reach, run_fc's unset step limit takes its default, which has to
  // run out before the 30 s deadline for this text to appear.
  EXPECT_EQ(outcome_text(run_fc("while 1 do endwhile", order_form(), "form1[0]", UINT64_MAX)),
            "error: the script took too many steps");
  // A recursion limit of 4 still allows depth 8; one of 1,000 allows no more than 128.
  const std::string deep = "func d(n) do if n > 0 then d(n - 1) endif endfunc d(";
  // d(1) nests two calls and d(2) three. Three calls already pass a depth of 8, so one call takes
  // up more than one level: what is nested in its body counts too.
  EXPECT_EQ(outcome_text(run_fc(deep + "1)", order_form(), "form1[0]", 1000, 4)), "");
  EXPECT_EQ(outcome_text(run_fc(deep + "2)", order_form(), "form1[0]", 1000, 4)),
            "error: the script is nested too deeply");
  EXPECT_EQ(outcome_text(run_fc(deep + "20)", order_form(), "form1[0]", 1000, 1000)), "");
  // d(60) nests 61 calls, fewer than 128, yet fails for the same reason, while the 21 calls of
  // d(20) fit. The 1,000 asked for is therefore not what applies.
  EXPECT_EQ(outcome_text(run_fc(deep + "60)", order_form(), "form1[0]", 1000, 1000)),
            "error: the script is nested too deeply");
  // Thrown texts are cut like messages.
  XfaOutcome cut = run_fc("throw \"" + std::string(5000, 't') + "\"");
  // 4,096 of the 5,000 letters stay, and the ellipsis is added on top of them.
  EXPECT_EQ(cut.error, std::string(4096, 't') + "…");
}

// Reading a missing instance gives null, but a name the form lacks altogether is an error unless
// [*] asks for a possibly empty set. Writes are seen by later reads in the same script, as in
// Totals.Total = 9 followed by Total. Values a property does not accept, such as "Hidden" or
// "readonly" in the wrong case, are dropped without an error.
TEST(FormcalcRun, FormObjects) {
  XfaNode removed_form = order_form();
  // Indices are cut toward zero: 1.9 selects Row[1] and -0.5 selects Row[0]. The rows hold Amounts
  // 1, 2 and 3, so the first Amount plus that of Row[1] is 3. A count of -1 changes nothing, while
  // "many", which is no number, leaves one row.
  expect_all({
      {"Note.rawValue", "hello"},
      {"Total.rawValue + 1", "7"},
      {"Note.isNull", "0"},
      {"Row[*].Amount.rawValue", "1"},
      {"Row.all.Amount + Row[1].Amount", "3"},
      {"Row[5]", ""},
      {"Row[1.9].index", "1"},
      {"Row[-0.5].somExpression", "form1[0].Row[0]"},
      {"var n = -1 Row[n]", ""},
      {"Nothing[*].rawValue", ""},
      {"Nothing", "error: unknown name Nothing"},
      {"_Row.count", "3"},
      {"_Row.count = 2 _Row.count", "2"},
      {"_Row.count = -1 _Row.count", "3"},
      {"_Row.count = \"many\" _Row.count", "1"},
      {"_Row.max & _Row.min", "1"},
      {"_ROW.count", "error: unknown instance manager _ROW"},
      {"form1._Nothing = 2 1", "1"},
      {"$host.name", "Folvex"},
      {"$host.apptype", "Exchange-Pro"},
      {"$host.NAME", "Folvex"},
      {"xfa.host.version", "11"},
      {"xfa.host.platform", "MAC"},
      {"xfa.host.language", "en"},
      {"xfa.host.variation", "Full"},
      {"xfa.host.calculationsEnabled", "1"},
      {"$host.numpages + $host.currentPage", "7"},
      {"$host.title", "Order form"},
      {"xfa.layout.page(Note)", "3"},
      {"xfa.layout.nosuch()", "0"},
      {"xfa.host.messageBox(\"m\")", "1"},
      {"$form.form1.Note", "hello"},
      {"$form..Total", "6"},
      {"$record.Totals.Total", "6"},
      {"xfa.resolveNodes(\"Note\").name", "Note"},
      {"xfa.resolveNode(\"Row[2].Amount\")", "3"},
      {"Note.font.typeface", ""},
      {"this.parent.className", "subform"},
      {"xfa.form.className", "form"},
      {"this.className", "field"},
      {"this.nodes", ""},
      {"Note.name", "Note"},
      {"Note.Name", ""},
      {"Note.somExpression", "form1[0].Note[0]"},
      {"Totals = 3", "error: form1[0].Totals[0] is not a field"},
      {"this.parent = 3", "error: form1[0].Totals[0].Total[0] has no parent to assign to"},
      {"form1.parent.Nowhere = 3", "error: the form has no Nowhere to assign to"},
      {"Totals.Total = 9 Total", "9"},
      {"$host.title = \"x\" $host.title", "Order form"},
      {"Note.presence = \"Hidden\" Note.presence", "visible"},
      {"Note.access = \"readonly\" Note.access", "open"},
      {"Note.access = \"readOnly\" Note.access", "readOnly"},
      {"_Row.addInstance().somExpression", "form1[0].Row[3]"},
      {"Row.addInstance()", ""},
      {"Note.nothing", ""},
      {"var x = 5 x.y", "error: 5 has no property y"},
      {"null.y", "error: no object to take y from"},
  });
  // With the current node inside the second Row: relative indices count from it.
  expect_all({
      {"Row[-1].somExpression", "form1[0].Row[0]"},
      {"Row[+1].somExpression", "form1[0].Row[2]"},
      {"Row[+2]", ""},
  }, order_form(), "form1[0].Row[1].Amount[0]");
  // The default current node, Total, lies outside every Row, so a signed index has no row to count
  // from and starts at the first: +1 is Row[1] here, but Row[2] from inside Row[1].
  expect_all({{"Row[+1].somExpression", "form1[0].Row[1]"}});
}

TEST(FormcalcRun, EffectsAndErrorsTogether) {
  // Work done before a run-time error is kept and reported beside the error. A bare Row.Amount
  // written from Total reaches the first row only, unlike the path through form1 below.
  XfaOutcome out = run_fc("Note = \"x\" Row.Amount = 5 1 / 0");
  EXPECT_EQ(out.error, "division by zero");
  EXPECT_EQ(out.effects, (std::vector<XfaEffect>{XfaEffect::of(Code::SetValue, "form1[0].Note[0]", "x"),
                                                XfaEffect::of(Code::SetValue, "form1[0].Row[0].Amount[0]", "5")}));
  // A name several instances bear takes the value in each of them, until one refuses it.
  XfaOutcome many = run_fc("form1.Row.Amount = 0 form1.Row = 7");
  // Row is a subform and cannot take a value. The first instance refuses, which ends the script,
  // but the three Amounts already written stay in the effects.
  EXPECT_EQ(many.error, "form1[0].Row[0] is not a field");
  EXPECT_EQ(many.effects, (std::vector<XfaEffect>{XfaEffect::of(Code::SetValue, "form1[0].Row[0].Amount[0]", "0"),
                                                 XfaEffect::of(Code::SetValue, "form1[0].Row[1].Amount[0]", "0"),
                                                 XfaEffect::of(Code::SetValue, "form1[0].Row[2].Amount[0]", "0")}));
  XfaOutcome calls = run_fc(
      "xfa.host.beep() $host.print() $host.gotoURL(\"http://x\") $host.resetData(\"a, ,b\")"
      " $host.setFocus(Note) $host.setFocus(\"Row[1]\") $host.setFocus(\"Nowhere\") $host.setFocus()"
      " xfa.layout.relayout() Note.remerge() xfa.recalculate()"
      " _Row.removeInstance(0) _Row.setInstances(1)");
  EXPECT_FALSE(calls.error) << *calls.error;
  // The blank entry in "a, ,b" is dropped. A focus target that resolves becomes its full path,
  // "Nowhere" is passed on as written, and no argument gives an empty one. Removing Row[0] leaves
  // two rows that are numbered anew, so cutting them to one removes Row[1], not Row[2].
  const std::vector<XfaEffect> want = {
      XfaEffect::of(Code::Beep), XfaEffect::of(Code::Print), XfaEffect::of(Code::GotoUrl, {}, "http://x"),
      XfaEffect{Code::ResetData, {}, {}, {"a", "b"}}, XfaEffect::of(Code::SetFocus, "form1[0].Note[0]"),
      XfaEffect::of(Code::SetFocus, "form1[0].Row[1]"), XfaEffect::of(Code::SetFocus, "Nowhere"),
      XfaEffect::of(Code::SetFocus, ""), XfaEffect::of(Code::Relayout), XfaEffect::of(Code::Relayout),
      XfaEffect::of(Code::Recalculate), XfaEffect::of(Code::RemoveInstance, "form1[0].Row[0]"),
      XfaEffect::of(Code::RemoveInstance, "form1[0].Row[1]")};
  EXPECT_EQ(calls.effects, want);
  // A value of null still gives a result but no truth; others give both.
  XfaOutcome null_value = run_fc("null");
  EXPECT_EQ(null_value.result, "");
  // This checks that no truth value is present, not that it is false; the next line expects one
  // that is present and false.
  EXPECT_FALSE(null_value.bool_result);
  EXPECT_EQ(run_fc("\"0\"").bool_result, false);
  EXPECT_EQ(run_fc("2").bool_result, true);
  // Size and syntax are checked before anything runs.
  XfaOutcome big = run_fc(std::string(262'145, ' '));
  // 262,145 bytes is one more than 256 * 1,024. The size is shown in whole KiB, so both figures in
  // the message read 256. The next line shows that exactly the limit passes.
  EXPECT_EQ(big, folvex_js::xfa::failed_outcome("the script is too long (256 KiB; the limit is 256 KiB)"));
  EXPECT_EQ(run_fc(std::string(262'144, ' ')).error, std::nullopt);
  XfaOutcome syntax = run_fc("Note = 1\nx = (2 + )");
  EXPECT_EQ(syntax, folvex_js::xfa::failed_outcome("line 2: unexpected \")\""));
}

TEST(FormcalcRun, ListLimits) {
  // A form of its own is built here, so the run below names f[0] as the current node; the default
  // one exists only in the order form.
  XfaNode many = subform("f");
  for (int i = 0; i < 100'001; ++i)
    many.children.push_back(field("V"));
  many = named(std::move(many));
  // Every V is found once (100,001 instances) and is too many for one node set.
  EXPECT_EQ(outcome_text(run_fc("V[*]", many, "f[0]", 1000)), "error: a list is too long");
}

// The two scripts must yield equal effect lists, so a change to how one language records its
// effects shows up against the other.
TEST(FormcalcRun, OneFormGivesTheSameEffectsInBothLanguages) {
  const std::string formcalc =
      "_Row.addInstance().Amount = 4\n"
      "Note.presence = \"hidden\"\n"
      "Note = \"first\"\n"
      "Note = \"second\"\n"
      "$form..Total = 10\n"
      "xfa.host.messageBox($form..Total)\n";
  // The same steps as above, spelled out through rawValue and resolveNode where FormCalc assigns
  // to the field itself.
  const std::string javascript =
      "var row = _Row.addInstance();\n"
      "row.Amount.rawValue = 4;\n"
      "Note.presence = 'hidden';\n"
      "Note.rawValue = 'first';\n"
      "Note.rawValue = 'second';\n"
      "var total = xfa.resolveNode('$form..Total');\n"
      "total.rawValue = 10;\n"
      "xfa.host.messageBox(total.rawValue);\n";
  XfaOutcome fc = run_fc(formcalc, order_form(), "form1[0]");
  folvex_js::xfa::XfaEvent event{"click", "form1[0]", "", ""};
  // The page data, budgets and time limit repeat those of run_fc. The event texts differ from its
  // "typed" and "before", but neither script reads them.
  XfaOutcome js = folvex_js::xfa::run_xfa_within(javascript, event, {"Order form", 2, 5},
                                                 order_form(), 1'000'000, 256,
                                                 std::chrono::seconds(30));
  EXPECT_FALSE(fc.error) << *fc.error;
  EXPECT_FALSE(js.error) << *js.error;
  // The order form has three rows, so the added one is Row[3] and can be written at once. The two
  // writes to Note leave one effect with the last value, and the message shows the 10 just written
  // to Total.
  const std::vector<XfaEffect> want = {
      XfaEffect::of(Code::AddInstance, "form1[0].Row[3]"),
      XfaEffect::of(Code::SetValue, "form1[0].Row[3].Amount[0]", "4"),
      XfaEffect::of(Code::Presence, "form1[0].Note[0]", "hidden"),
      XfaEffect::of(Code::SetValue, "form1[0].Note[0]", "second"),
      XfaEffect::of(Code::SetValue, "form1[0].Totals[0].Total[0]", "10"),
      XfaEffect::of(Code::Message, {}, "10"),
  };
  EXPECT_EQ(fc.effects, want);
  EXPECT_EQ(js.effects, want);
}

// True means that no FormCalc thread remains. Linux lists each thread of the process under
// /proc/self/task, with its name in comm.
bool formcalc_thread_left() {
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    // A thread that ends between the listing and this read has no name to give and counts as gone.
    // Linux keeps at most 15 characters of a thread name, and this one is exactly 15, so it
    // compares whole.
    if (std::getline(comm, name) && name == "folvex-formcalc")
      return false;
  }
  return true;
}

// The clock on its own: with no loop or step budget in the way, only the deadline stops the
// loop, whatever the build's speed.
TEST(FormcalcRun, AnEndlessLoopIsAbandonedAndItsThreadEndsByItself) {
  folvex_js::xfa::XfaEvent event{"calculate", "form1[0].Note[0]", "", ""};
  const auto start = Clock::now();
  XfaOutcome out = folvex_js::formcalc::run_formcalc_within(
      "$host.beep() while 1 do endwhile", event, {}, order_form(), UINT64_MAX, 256,
      std::chrono::seconds(1), UINT64_MAX);
  const auto took = Clock::now() - start;
  // The beep ran before the loop, yet the expected outcome has none: a run given up on reports
  // only its message and that it timed out.
  EXPECT_EQ(out, folvex_js::xfa::failed_outcome("the script ran longer than 1.0 s and was abandoned", true));
  EXPECT_GE(took, std::chrono::seconds(1));
  EXPECT_LT(took, std::chrono::seconds(60));  // the caller came back: it did not wait for the loop
  folvex_js::wait_for_abandoned_below(1);
  // The count of abandoned threads and the thread list are separate views, so the list is polled
  // as well. A thread that never ended would hang the test here.
  while (!formcalc_thread_left())
    std::this_thread::yield();
}

// Each other limit on its own, the clock out of the way: a script cut off by any of them gives
// the limit's message and nothing of what it did before (the beep is not applied), as a run
// given up on at its deadline does.
TEST(FormcalcRun, EveryLimitGivesItsMessageAndNoEffects) {
  // An empty error marks the row whose failure is not a limit, which the loop below checks in a
  // different way.
  struct Case {
    std::string script;
    std::uint64_t loops;
    std::uint64_t depth;
    std::uint64_t steps;
    std::string error;
  };
  const std::string deep = "func d(n) do if n > 0 then d(n - 1) endif endfunc ";
  // Each limit row leaves the other budgets at their maximum or too large to matter. The string
  // row doubles s on each pass, to 1,024 letters after ten, so it meets the length limit within a
  // few dozen passes.
  const Case cases[] = {
      {"$host.beep() while 1 do endwhile", UINT64_MAX, 256, 100'000, "the script took too many steps"},
      {"$host.beep() while 1 do endwhile", 1'000, 256, UINT64_MAX, "the script looped too many times"},
      {"$host.beep() " + deep + "d(500)", UINT64_MAX, 256, UINT64_MAX, "the script is nested too deeply"},
      {"$host.beep() var s = \"x\" while 1 do s = Concat(s, s) endwhile", UINT64_MAX, 256,
       UINT64_MAX, "a string is too long"},
      // A run-time error that is no limit keeps what was done before it.
      {"$host.beep() Nothing()", UINT64_MAX, 256, UINT64_MAX, ""},
  };
  folvex_js::xfa::XfaEvent event{"calculate", "form1[0].Note[0]", "", ""};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    XfaOutcome out = folvex_js::formcalc::run_formcalc_within(
        c.script, event, {}, order_form(), c.loops, c.depth, std::chrono::milliseconds::max(),
        c.steps);
    if (c.error.empty()) {
      ASSERT_TRUE(out.error);
      // The beep survives an ordinary error such as an unknown function, which shows that its
      // absence in the other rows comes from the limits.
      EXPECT_EQ(out.effects, std::vector<XfaEffect>{XfaEffect::of(Code::Beep)});
    } else {
      EXPECT_EQ(out, folvex_js::xfa::failed_outcome(c.error));
    }
  }
}

TEST(FormcalcRun, ALimitPastTheClocksRangeLeavesTheStepLimit) {
  // Adding this many milliseconds to the current time would overflow the clock, so the run has to
  // go on without a deadline instead of ending at once. The step limit is left at its default and
  // ends the loop.
  XfaOutcome out = folvex_js::formcalc::run_formcalc_within(
      "while 1 do endwhile", {}, {}, order_form(), UINT64_MAX, 256, std::chrono::milliseconds::max());
  EXPECT_EQ(out.error, "the script took too many steps");
  EXPECT_FALSE(out.timed_out);
}

} // namespace
