// XFA JavaScript against a small form: node objects, placeholders, lists, instance managers,
// the host, app, event and console objects, node-name globals, and what a run returns.
#include <gtest/gtest.h>

#include "folvex/js/xfa/objects.h"
#include "folvex/js/xfa/run.h"
#include "xfa_test_support.h"

namespace {

using namespace folvex_xfa_test;
using folvex_js::xfa::XfaEffect;
using folvex_js::xfa::XfaOutcome;
using Code = XfaEffect::Code;

// By default the current node is Total, a numeric field holding 6, so "this" in a script means
// that field. The form is taken by value: each call works on its own copy, and nothing a script
// changes reaches the next case.
XfaOutcome run_js(const std::string &script, XfaNode root = order_form(),
                  std::string target = "form1[0].Totals[0].Total[0]") {
  // Scripts read these back as event.name, event.target, event.newText and event.prevText.
  folvex_js::xfa::XfaEvent event{"click", std::move(target), "typed", "before"};
  // The page number counts from zero: with 2 here, currentPage and layout.absPage give 2 while
  // layout.page gives 3. The 5 is the page count.
  folvex_js::xfa::XfaDoc doc{"Order form", 2, 5};
  return folvex_js::xfa::run_xfa_within(script, event, doc, std::move(root), 1'000'000, 256,
                                        std::chrono::seconds(30));
}

// A form whose current node Here sits beside Amount and a repeatable Row, with fields named
// like globals the environment owns.
XfaNode scope_form() {
  // Row has a min of 0 and no max given, which scripts see as -1; that does not keep its count
  // from growing to 3. The two Amount fields differ in value, so a result tells which of them a
  // bare name found.
  return named(subform("f", {
      subform("Here", {field("Amount", "inner")}),
      field("Amount", "outer"),
      field("event", "e"),
      field("Math", "m"),
      field("my-field", "dashed"),
      repeated(subform("Row", {field("Amount", "9", true)}), 0, 0),
  }));
}

TEST(XfaJs, ScriptValuesReadFromTheStore) {
  struct Case {
    std::string script;
    std::optional<std::string> result;
  };
  // List indexes are converted to numbers and cut to whole ones, so 1.9 finds item 1 and '2' finds
  // item 2. NaN, Infinity and indexes outside the list give null, which join() prints as nothing:
  // three nulls and a 1 become ",,,1". Names no node has under font, border or template lead to
  // placeholders with an empty value. The case that sets Proxy and Math.floor to null shows that
  // the node objects do not depend on globals a script can overwrite: '' + 0 is "0".
  const std::vector<Case> cases = {
      {"this.somExpression", "form1[0].Totals[0].Total[0]"},
      {"typeof this.rawValue + ' ' + this.rawValue", "number 6"},
      {"Note.rawValue", "hello"},
      {"xfa.resolveNode('Row[2].Amount').rawValue + 1", "4"},
      {"xfa.resolveNodes('Row[*]').length", "3"},
      {"xfa.resolveNode('Nothing') === null", "true"},
      {"var l = xfa.resolveNodes('Nothing'); l.length + ' ' + l.item(0)", "0 null"},
      {"var l = xfa.resolveNodes('Row[*]'); [l.item(-1), l.item(NaN), l.item(3), l.item(1.9).index].join()",
       ",,,1"},
      {"var l = xfa.resolveNodes('Row[*]'); [l.item('2').index, l.item(Infinity), l.item(2.5).index,"
       " l.length = 9, l.length].join()",
       "2,,2,9,9"},
      {"Proxy = null; Math.floor = null; xfa.resolveNodes('Row[*]').item(1.5).font.value + this.index", "0"},
      {"xfa.form.form1.Row.all.length", "3"},
      {"xfa.form.nodes.length + ' ' + xfa.form.all.length", "1 1"},
      {"this.parent.className + ' ' + xfa.form.className + ' ' + this.className", "subform form field"},
      {"xfa.form.parent === null", "true"},
      {"this.mandatory + ' ' + this.isNull + ' ' + this.presence + ' ' + this.access", "disabled false visible open"},
      {"this.font.typeface.size.value === '' && typeof xfa.template.a.b.c", "object"},
      {"this.font.value", ""},
      {"'x' in this && 'anything' in this.border", "true"},
      {"this.length === undefined && this.noSuchChild === undefined", "true"},
      {"typeof this[Symbol.iterator]", "undefined"},
      {"this.toString() + '|' + Note.valueOf()", "6|hello"},
      {"try { this.toString.call({}); } catch (e) { e.message }", "not an XFA node"},
      {"this.clone() === undefined && this.execEvent('click') === undefined", "true"},
      {"xfa.host.name + xfa.host.version + xfa.host.title + xfa.host.currentPage + xfa.host.numPages", "Folvex11Order form25"},
      {"xfa.host.messageBox.length + ' ' + xfa.host.print.length + ' ' + util.printd.length", "4 8 2"},
      {"xfa.host.name = 'other'; xfa.host.name", "Folvex"},
      {"xfa.layout.page(this) + ' ' + xfa.layout.absPage(this) + ' ' + xfa.layout.pageCount() + ' ' + xfa.layout.ready", "3 2 5 true"},
      {"app.viewerType + app.viewerVersion + app.language", "Exchange-Pro24ENU"},
      {"event.newText + event.fullText + event.prevText + '[' + event.change + ']' + event.name", "typedtypedbefore[]click"},
      {"event.target.name", "Total"},
      {"xfa.datasets.data.form1.Note.rawValue + xfa.record.form1.Note.rawValue", "hellohello"},
      {"util.printf('%05.1f', 3.14159)", "003.1"},
      {"app.alert('q', 1, 2, 'title')", "1"},
      {"var x;", std::nullopt},
      {"null", ""},
  };
  for (const Case &c : cases) {
    const XfaOutcome out = run_js(c.script);
    // The message is only built when the check fails, which is when error holds a text to read.
    EXPECT_FALSE(out.error) << c.script << ": " << *out.error;
    // No result and an empty one are different: "var x;" leaves undefined and returns nullopt,
    // while null returns "".
    EXPECT_EQ(out.result, c.result) << c.script;
  }
  // A boolean comes back twice, as text in result and as a value in bool_result.
  const XfaOutcome boolean = run_js("1 < 2");
  EXPECT_EQ(boolean.result, "true");
  EXPECT_EQ(boolean.bool_result, true);
}

TEST(XfaJs, NumericValuesAreNumbersOnlyWhenPlain) {
  struct Case {
    std::string value;
    bool numeric;
    std::string want;  // typeof and value
  };
  // A numeric field gives a number only for plain decimal text, with blanks around it allowed.
  // JavaScript's Number() would also take 007 and +3, and would turn 1e999 into Infinity; all
  // three stay strings here. The same "12" in a field that is not numeric stays a string, and an
  // empty numeric field gives null, whose typeof is "object".
  const std::vector<Case> cases = {
      {"12.5", true, "number 12.5"}, {"0.5", true, "number 0.5"},   {"0", true, "number 0"},
      {" 7 ", true, "number 7"},     {"-3", true, "number -3"},     {"007", true, "string 007"},
      {"+3", true, "string +3"},     {"1e999", true, "string 1e999"}, {"abc", true, "string abc"},
      {"12", false, "string 12"},    {"", true, "object null"},
  };
  for (const Case &c : cases) {
    // The target is the subform f, so its child V is in scope and the script can use the bare
    // name.
    XfaNode f = named(subform("f", {field("V", c.value, c.numeric)}));
    EXPECT_EQ(run_js("var v = V.rawValue; typeof v + ' ' + v", std::move(f), "f[0]").result, c.want)
        << c.value;
  }
  XfaNode f = named(subform("f", {field("V", "", true), field("T", "x")}));
  EXPECT_EQ(run_js("V.isNull + ' ' + T.isNull + ' ' + (V.rawValue === null)", std::move(f), "f[0]").result,
            "true false true");
}

TEST(XfaJs, NodeNamesInScopeBecomeGlobals) {
  struct Case {
    std::string script;
    std::string want;
  };
  // Names are looked up in Here first and then in its parent f. The fields called event and Math
  // do not replace the environment's own objects. my-field cannot be written as a bare name: it is
  // reached by brackets on f or through resolveNode, which walks up from Here, while
  // this['my-field'] is undefined because Here has no such child. In the setInstances case two
  // rows become one by removeInstance(0), and removeInstance(-1) changes nothing, so the count is
  // 1.
  const std::vector<Case> cases = {
      // The current node's own child wins over its parent's.
      {"Amount.rawValue", "inner"},
      {"typeof event.newText + ' ' + typeof Math.max", "string function"},
      {"typeof Row + ' ' + _Row.count + ' ' + _Row.className + ' ' + _Row.min + ' ' + _Row.max", "object 1 instanceManager 0 -1"},
      {"_Row.addInstance().somExpression + ' ' + _Row.count", "f[0].Row[1] 2"},
      {"_Row.insertInstance(0).index + ' ' + Row.all.length", "1 2"},
      {"_Row.count = 3; _Row.count + ' ' + xfa.resolveNodes('Row[*]').length", "3 3"},
      {"_Row.setInstances(2); _Row.removeInstance(0); _Row.removeInstance(-1); _Row.count", "1"},
      {"typeof this.parent['my-field'] + ' ' + typeof this['my-field'] + ' ' + xfa.resolveNode('my-field').rawValue",
       "object undefined dashed"},
      {"var a = this.parent._Row.addInstance(); Row.somExpression + ' ' + a.Amount.isNull", "f[0].Row[0] true"},
      {"this.parent._Nothing === undefined && this.instanceManager.count", "1"},
      {"this.parent.Row.instanceManager.max + ' ' + xfa.form.instanceManager", "-1 undefined"},
  };
  for (const Case &c : cases) {
    // scope_form() is built again for each case, so every script starts with exactly one Row.
    const XfaOutcome out = run_js(c.script, scope_form(), "f[0].Here[0]");
    EXPECT_FALSE(out.error) << c.script << ": " << *out.error;
    EXPECT_EQ(out.result, c.want) << c.script;
  }
  // Reserved words and undefined are refused, and so is "é", although JavaScript itself allows
  // that letter in a name.
  for (std::string_view name : {"if", "var", "function", "undefined", "", "1a", "a-b", "é"})
    EXPECT_FALSE(folvex_js::xfa::is_identifier(name)) << name;
  // "forms" begins with the keyword "for" but is a name of its own. "Math" passes too: this check
  // looks only at spelling, so keeping the built-in Math is decided elsewhere.
  for (std::string_view name : {"a", "_Row", "$x", "Row2", "forms", "Math"})
    EXPECT_TRUE(folvex_js::xfa::is_identifier(name)) << name;
}

TEST(XfaJs, ScriptsRecordEffects) {
  struct Case {
    std::string script;
    std::vector<XfaEffect> want;
    // Cases that leave this out expect the script to end on undefined.
    std::optional<std::string> result = {};
  };
  const std::string note = "form1[0].Note[0]";
  // Writes are stored as text and read back by the field's type: 12 gives a string in Note but a
  // number in Total. Unknown presence or access words and unknown properties are ignored without
  // an error, in strict code too. resetData splits its argument at commas, trims the parts and
  // drops empty ones, so ' a , ,b,' becomes a and b; without an argument the list is empty.
  // setFocus records the full path of the node it finds, or the text as given when there is none,
  // as with 'Nowhere'.
  const std::vector<Case> cases = {
      {"Note.rawValue = 12; typeof Note.rawValue + Note.rawValue",
       {XfaEffect::of(Code::SetValue, note, "12")}, "string12"},
      {"this.rawValue = 12; typeof this.rawValue + this.rawValue",
       {XfaEffect::of(Code::SetValue, "form1[0].Totals[0].Total[0]", "12")}, "number12"},
      {"Note.rawValue = 'a'; Note.value = 'b';", {XfaEffect::of(Code::SetValue, note, "b")}, "b"},
      {"Note.rawValue = 'a'; xfa.form.form1._Row.addInstance(); Note.formattedValue = 'b';",
       {XfaEffect::of(Code::SetValue, note, "a"), XfaEffect::of(Code::AddInstance, "form1[0].Row[3]"),
        XfaEffect::of(Code::SetValue, note, "b")}, "b"},
      {"Note.rawValue = null; Note.rawValue", {XfaEffect::of(Code::SetValue, note, "")}, ""},
      {"this.parent.rawValue = 'subforms take none'; this.parent.rawValue", {}, ""},
      {"Note.presence = 'gone'; Note.presence", {}, "visible"},
      {"Note.presence = 'hidden'; Note.presence", {XfaEffect::of(Code::Presence, note, "hidden")}, "hidden"},
      {"Note.access = 'readOnly'; Note.access = 'nope'; Note.access",
       {XfaEffect::of(Code::Access, note, "readOnly")}, "readOnly"},
      {"Note.whatever = 1; Note.whatever", {}, std::nullopt},
      {"(function () { 'use strict'; Note.rawValue = 'strict'; Note.whatever = 1; })(); Note.rawValue",
       {XfaEffect::of(Code::SetValue, note, "strict")}, "strict"},
      {"xfa.host.messageBox('Sure?', 'Title', 2, 2)", {XfaEffect::of(Code::Message, {}, "Sure?")}, "1"},
      {"xfa.host.messageBox()", {XfaEffect::of(Code::Message, {}, "")}, "1"},
      {"app.execMenuItem('SaveAs'); app.execMenuItem('Print'); app.execMenuItem('Quit');",
       {XfaEffect::of(Code::Save), XfaEffect::of(Code::Print)}},
      {"xfa.host.resetData(' a , ,b,'); xfa.host.resetData();",
       {XfaEffect{Code::ResetData, {}, {}, {"a", "b"}}, XfaEffect{Code::ResetData, {}, {}, {}}}},
      {"xfa.host.gotoURL('http://x'); app.launchURL('http://y', true);",
       {XfaEffect::of(Code::GotoUrl, {}, "http://x"), XfaEffect::of(Code::GotoUrl, {}, "http://y")}},
      {"xfa.host.setFocus(Note); xfa.host.setFocus('Row[1]'); xfa.host.setFocus('Nowhere');"
       " xfa.host.setFocus({toString: function () { return 'Note'; }});",
       {XfaEffect::of(Code::SetFocus, note), XfaEffect::of(Code::SetFocus, "form1[0].Row[1]"),
        XfaEffect::of(Code::SetFocus, "Nowhere"), XfaEffect::of(Code::SetFocus, note)}},
      {"xfa.host.beep(); app.beep(); xfa.host.print(); xfa.recalculate(); this.recalculate();"
       " xfa.layout.relayout(); xfa.remerge(); xfa.host.response('q') === null",
       {XfaEffect::of(Code::Beep), XfaEffect::of(Code::Beep), XfaEffect::of(Code::Print),
        XfaEffect::of(Code::Recalculate), XfaEffect::of(Code::Recalculate),
        XfaEffect::of(Code::Relayout), XfaEffect::of(Code::Relayout)}, "true"},
      {"xfa.form.form1._Row.removeInstance(0); xfa.resolveNode('Row[0].Amount').rawValue",
       {XfaEffect::of(Code::RemoveInstance, "form1[0].Row[0]")}, "2"},
  };
  for (const Case &c : cases) {
    const XfaOutcome out = run_js(c.script);
    EXPECT_FALSE(out.error) << c.script << ": " << *out.error;
    // The order counts as well: effects must come in the order in which the script caused them,
    // and the two beeps are not folded into one.
    EXPECT_EQ(out.effects, c.want) << c.script;
    EXPECT_EQ(out.result, c.result) << c.script;
  }
}

TEST(XfaJs, ErrorsComeBackWithWhatWasRecorded) {
  // Unlike an abandoned run, a script that throws still returns the effects and console lines it
  // made before the error.
  const XfaOutcome thrown = run_js("Note.rawValue = 'x'; console.println('said'); throw new Error('bad');");
  EXPECT_EQ(thrown.error, "Error: bad");
  EXPECT_EQ(thrown.effects, std::vector<XfaEffect>{XfaEffect::of(Code::SetValue, "form1[0].Note[0]", "x")});
  EXPECT_EQ(thrown.console, std::vector<std::string>{"said"});
  // Assigning an object calls its toString from native code; the exception must come out with its
  // own type and text.
  const XfaOutcome conversion = run_js("Note.rawValue = {toString: function () { throw new TypeError('no text'); }};");
  EXPECT_EQ(conversion.error, "TypeError: no text");
  // run_js allows 1,000,000 loops and 256 nested calls, so these counts and not the 30 s limit
  // stop both scripts.
  EXPECT_EQ(run_js("while (true) {}").error, "reached the maximum number of iteration loops on this execution");
  EXPECT_EQ(run_js("function f() { return 1 + f(); } f()").error,
            "reached the maximum number of recursive calls on this execution");
  // A script's own declarations stay local to the run.
  EXPECT_EQ(run_js("var xfa = 1; xfa").result, "1");
}

TEST(XfaJs, LimitsAreNotedNotFailed) {
  // Messages come first so that all 100 allowed ones find room; 9,900 beeps then fill the list to
  // 10,000. Of 10,001 beeps 101 are left over, and with the value written last that makes 102. The
  // 101st message is counted under its own limit only. An array of n empty items joined gives n -
  // 1 characters, so the console lines have 4,999 and the value and the result 70,000.
  const XfaOutcome out = run_js(
      "for (var i = 0; i < 101; i++) xfa.host.messageBox('m' + i);"
      "for (var j = 0; j < 10001; j++) xfa.host.beep();"
      "for (var k = 0; k < 1001; k++) console.println(new Array(5000).join('x'));"
      "Note.rawValue = new Array(70001).join('v'); new Array(70001).join('r')");
  EXPECT_FALSE(out.error);
  // The note on the cut value appears although its effect no longer fitted in the list: cutting is
  // counted apart from recording.
  EXPECT_EQ(out.notes, (std::vector<std::string>{
                           // 100 messages and 9,900 beeps fill the list; 101 beeps and the value are left out.
                           "the script made more than 10000 changes; 102 more were left out",
                           "the script showed more than 100 messages; 1 more were left out",
                           "the script printed more than 1000 console lines; 1 more were left out",
                           "the script set 1 value(s) longer than 65536 characters; they were cut",
                           "the script's result was longer than 65536 characters; it was cut"}));
  // The result is cut to exactly the limit, without the "…" that a cut console line gets.
  EXPECT_EQ(out.result->size(), 65'536u);
  EXPECT_EQ(out.console.front(), std::string(4096, 'x') + "…");
  EXPECT_EQ(out.effects.size(), 10'000u);
}

// Runs that follow one another start from a fresh heap each, with that run's limits, whatever
// the run before left in its own or allowed itself.
TEST(XfaJs, EachRunHasAFreshHeapWithItsOwnLimits) {
  // Loop and depth limits are given per call, so runs with different limits can follow one
  // another.
  const auto run_with = [](const std::string &script, std::uint64_t loops, std::uint64_t depth) {
    folvex_js::xfa::XfaEvent event{"click", "form1[0].Note[0]", "", ""};
    return folvex_js::xfa::run_xfa_within(script, event, {}, order_form(), loops, depth,
                                          std::chrono::seconds(30));
  };
  // f(100) nests 101 calls, from n = 100 down to 0: within a depth of 256 but beyond one of 50.
  const std::string recurse = "function f(n) { return n ? f(n - 1) : 'deep'; } f(100)";
  // Leaves a global and a property on Object.prototype behind; the next run must see neither, so
  // the order of these two matters.
  EXPECT_EQ(run_with("globalThis.left = 1; Object.prototype.polluted = 2; 'first'", 1'000, 256).result,
            "first");
  // typeof gives "undefined" for a name that does not exist, where a plain read would throw.
  EXPECT_EQ(run_with("typeof left + ' ' + typeof ({}).polluted", 1'000, 256).result,
            "undefined undefined");
  EXPECT_EQ(run_with(recurse, 1'000, 256).result, "deep");
  EXPECT_EQ(run_with(recurse, 1'000, 50).error,
            "reached the maximum number of recursive calls on this execution");
  EXPECT_EQ(run_with("for (;;) {}", 10, 256).error,
            "reached the maximum number of iteration loops on this execution");
  // The string doubles each time, so the 27th doubling alone needs 2^27 bytes = 128 MiB. The
  // memory limit is reached long before 1,000,000 loops.
  EXPECT_EQ(run_with("var s = 'x'; for (;;) s = s + s;", 1'000'000, 256).error,
            "the script used more than 128 MiB of memory");
  // Comes after runs that hit their limits: 100,000 loops would fail if the limit of 10 were still
  // in force.
  EXPECT_EQ(run_with("for (var i = 0; i < 100000; i++) {} 'looped'", 1'000'000, 256).result,
            "looped");
}

TEST(XfaJs, TargetNamingNoNodeMakesTheFirstNodeCurrent) {
  // The fallback is the first node of the given form, not the form object above it, whose path is
  // empty.
  EXPECT_EQ(run_js("this.somExpression", order_form(), "nowhere").result, "form1[0]");
}

} // namespace

namespace {

// Has the signature protect() calls; the second parameter is not needed. The returned host is
// ignored because the call is expected to throw.
void use_missing_host(folvex_js::Ctx &ctx, void *) { folvex_js::xfa::host(ctx); }

TEST(XfaJs, NativesWithoutAHostThrowATypeError) {
  // The heap is made directly and not through run_xfa_within, so nothing has set up a host in it.
  auto heap = folvex_platform::duktape::Heap::create({});
  // Stops the test here on failure, as the next line dereferences the heap. The heap also has to
  // outlive ctx, which works on it.
  ASSERT_TRUE(heap);
  folvex_js::Ctx ctx = heap->ctx();
  // In Duktape an error thrown outside a protected call is fatal to the process; protect() hands
  // it back as a value that can be checked.
  const auto failure = ctx.protect(use_missing_host, nullptr);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, "TypeError: the XFA script host is not set up");
}

} // namespace
