// The document script run: pre-scan, read-back, errors and what a failed run keeps.
#include <gtest/gtest.h>

#include <chrono>

#include "folvex/testing/testing.h"
#include "js_test_support.h"

namespace {

using folvex_js::Event;
using folvex_js::Outcome;
using folvex_js_test::run_script;
using folvex_js_test::text_field;

TEST(JsRun, EmptyScriptRunsAndKeepsTheEvent) {
  Event event = Event::field("Keystroke", "a", "v");
  event.change = "c";
  const Outcome out = folvex_js::run("", event, {}, {text_field("a")}, {}, 1000, 256);
  EXPECT_FALSE(out.error) << *out.error;
  EXPECT_FALSE(out.result);
  EXPECT_TRUE(out.rc);
  EXPECT_EQ(out.value, "v");
  EXPECT_EQ(out.change, "c");
}

TEST(JsRun, ReadsBackValueRcAndResult) {
  struct Case {
    const char *script;
    const char *value;
    bool rc;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {"event.value = 5;", "5", true, "5"},
      {"event.value = null;", "", true, ""},
      {"event.rc = 0;", "", false, "0"},
      {"event.rc = '';", "", false, ""},
      {"event.rc = null;", "", false, ""},
      {"event.rc = '0';", "", true, "0"},
      {"null", "", true, ""},
      {"var x = 1;", "", true, std::nullopt},
      {"var e = event; event = {value: 'no', rc: false}; e.value = 'yes';", "yes", true, "yes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out = run_script(c.script);
    EXPECT_FALSE(out.error) << out.error.value_or("");
    EXPECT_EQ(out.value, c.value);
    EXPECT_EQ(out.rc, c.rc);
    EXPECT_EQ(out.result, c.result);
  }
}

} // namespace

namespace {

using folvex_js::FieldState;
using folvex_js::Request;

// A form's version check that calls what this viewer lacks and throws must not stop the field
// scripts: it is reported, and the run goes on with what the document scripts defined.
TEST(JsRun, AThrowingDocumentScriptIsReportedAndTheRunGoesOn) {
  Event event = Event::field("Calculate", "a", "before");
  const Outcome out = folvex_js::run(
      "event.value = String(helper() + later);", event, {}, {text_field("a")},
      {"app.alert('first'); function helper() { return 2; } getField('a').value = 'x';"
       " app.findComponent({cType: 'Plugin'}); var unreached = 1;",
       "var later = typeof unreached === 'undefined' ? 3 : 0;", "throw new TypeError('broken');"},
      1000, 256);
  EXPECT_EQ(out.error, std::nullopt);
  ASSERT_EQ(out.doc_errors.size(), 2u);
  EXPECT_TRUE(out.doc_errors[0].starts_with("TypeError: ")) << out.doc_errors[0];
  EXPECT_EQ(out.doc_errors[1], "TypeError: broken");
  EXPECT_EQ(out.value, "5");
  EXPECT_EQ(out.alerts, std::vector<std::string>{"first"});
  ASSERT_EQ(out.changes.size(), 1u);
  EXPECT_EQ(out.changes[0].values, std::vector<std::string>{"x"});
}

// What the scripts left in info, against the document's entries: added and changed keys as
// written, deleted ones without a text; reading changes nothing.
TEST(JsRun, WritesToInfoAreReturned) {
  folvex_js::DocInfo doc;
  doc.info = {{"title", "T"}, {"subject", "old"}, {"author", "same"}};
  const auto writes = [&](const std::string &script) {
    return folvex_js::run(script, {}, doc, {}, {}, 1000, 256).info_writes;
  };
  using Writes = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ(writes("info.title + this.info.subject; info.author = 'same';"), Writes{});
  EXPECT_EQ(writes("this.info.subject = 'new'; info.Author = 'me'; delete info.title;"
                   " info.Keywords = 5;"),
            (Writes{{"subject", "new"}, {"Author", "me"}, {"Keywords", "5"}, {"title", std::nullopt}}));
}

// A limit reached in a document script ends the whole run: the event script does not run.
TEST(JsRun, ALimitInADocumentScriptStopsTheRun) {
  Event event = Event::field("Calculate", "a", "before");
  const Outcome out = folvex_js::run("event.value = 'after';", event, {}, {text_field("a")},
                                     {"app.alert('first'); for (;;) {}"}, 1000, 256);
  EXPECT_EQ(out.error, "reached the maximum number of iteration loops on this execution");
  EXPECT_TRUE(out.doc_errors.empty());
  EXPECT_EQ(out.value, "before");
  EXPECT_EQ(out.alerts, std::vector<std::string>{"first"});
}

TEST(JsRun, ARefusedDocumentScriptRefusesTheRun) {
  const Outcome out = run_script("event.value = 'x';", {}, {"ok();", std::string(70, '{')});
  EXPECT_EQ(out.error, "the script is nested too deeply to run safely");
  EXPECT_EQ(out.value, "");
}

TEST(JsRun, DocumentScriptsShareTheGlobalScopeWithTheEventScript) {
  const Outcome out = run_script("twice(21)", {}, {"function twice(n) { return 2 * n; }"});
  EXPECT_EQ(out.result, "42");
}

TEST(JsRun, LimitErrorsKeepWhatWasDoneBefore) {
  const Outcome loops = run_script("app.alert('before'); for (;;) {}", {}, {}, 1000);
  EXPECT_EQ(loops.error, "reached the maximum number of iteration loops on this execution");
  EXPECT_EQ(loops.alerts, std::vector<std::string>{"before"});
  const Outcome deep = run_script("getField('a').value = 'w'; function f() { return 1 + f(); } f();",
                                  {text_field("a")});
  EXPECT_EQ(deep.error, "reached the maximum number of recursive calls on this execution");
  EXPECT_EQ(deep.changes.size(), 1u);
  const Outcome caught =
      run_script("var n = 0; for (;;) { try { for (;;) {} } catch (e) { n++; } }", {}, {}, 1000);
  EXPECT_EQ(caught.error, "reached the maximum number of iteration loops on this execution");
}

TEST(JsRun, ChangesListEachWrittenFieldOnceInInputOrder) {
  const Outcome out = run_script(
      "getField('c').value = '1'; getField('a').value = '2'; getField('c').value = '3';"
      "var unused = getField('b').value;",
      {text_field("a"), text_field("b"), text_field("c")});
  ASSERT_FALSE(out.error) << *out.error;
  ASSERT_EQ(out.changes.size(), 2u);
  EXPECT_EQ(out.changes[0].name, "a");
  EXPECT_EQ(out.changes[1].name, "c");
  EXPECT_EQ(out.changes[1].values, std::vector<std::string>{"3"});
}

TEST(JsRun, NothingSurvivesARun) {
  EXPECT_FALSE(run_script("kept = 1; color.red[1] = 0.5;").error);
  const Outcome out = run_script("typeof kept + ' ' + color.red[1]");
  EXPECT_EQ(out.result, "undefined 1");
}

// A finalizer left on a live object runs as the heap is dropped, after the run has ended: it
// stops at once instead of looping to the deadline, so the run takes no longer and keeps what it
// did.
TEST(JsRun, AFinalizerLeftBehindDoesNotHoldTheRun) {
  const auto start = folvex_testing::process_cpu_time();
  const Outcome out = run_script(
      "var keep = {}; Duktape.fin(keep, function () { for (;;) {} }); app.alert('done');", {}, {},
      UINT64_MAX / 128);
  EXPECT_LT(folvex_testing::process_cpu_time() - start, std::chrono::seconds(2));
  EXPECT_FALSE(out.error) << *out.error;
  EXPECT_EQ(out.alerts, std::vector<std::string>{"done"});
}

TEST(JsRun, TextsAboveTheBasicPlaneAreOneCharacterPairInScripts) {
  const Outcome out =
      run_script("event.value = getField('e').value + '|' + getField('e').value.length + '|' +"
                 " String.fromCharCode(0xD800) + '|' + '\\uD83D\\uDE00';",
                 {text_field("e", {"\xF0\x9F\x98\x80"})});
  EXPECT_EQ(out.value, "\xF0\x9F\x98\x80|2|\\uD800|\xF0\x9F\x98\x80");
}

} // namespace
