// The globals of a document run and what their natives record.
#include <gtest/gtest.h>

#include "js_test_support.h"

namespace {

using folvex_js::Outcome;
using folvex_js::Request;
using folvex_js_test::run_script;
using folvex_js_test::text_field;

// A script error fails the calling test but does not stop it, since EXPECT_FALSE is not fatal. The
// text "<absent>" stands for a run with no completion value, which keeps it apart from an empty
// text: getField().name has to give "", not "<absent>".
std::string result_of(const std::string &script,
                      const std::vector<folvex_js::FieldState> &fields = {}) {
  const Outcome out = run_script(script, fields);
  EXPECT_FALSE(out.error) << script << ": " << out.error.value_or("");
  return out.result.value_or("<absent>");
}

// "wec" letters of a property's attributes, "get"/"set" for accessors.
constexpr const char *attrs_fn =
    "function attrs(o, k) { var d = Object.getOwnPropertyDescriptor(o, k);"
    " if (!d) return 'none'; return (d.get ? 'get' : '') + (d.set ? 'set' : '') +"
    " (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') + (d.configurable ? 'c' : ''); }";

// Each row gets its own event, document and run, so a row that assigns to a global, such as app =
// 1, cannot affect a later one. attrs is declared in front of the expression, and the completion
// value of the expression is what gets compared.
TEST(JsEnvironment, GlobalsHaveTheirAttributesAndLengths) {
  struct Case {
    const char *expression;
    const char *result;
  };
  // Wanted texts join attribute letters and values. "wc1" is a writable, configurable,
  // non-enumerable function of length 1; "getc" is an accessor with no setter. The display row
  // ends in no letters after "0,1,2,3", so noView exists but is fixed, whereas a missing property
  // would add "none". Assigning to a property that is neither writable nor has a setter is ignored
  // without an error: after app = 1 and display = 2 both are still objects, and display.hidden = 7
  // leaves 1.
  const Case cases[] = {
      {"attrs(this, 'getField') + getField.length", "wc1"},
      {"[getNthFieldName, resetForm, print, submitForm, mailDoc].map(function (f) {"
       " return f.length; }).join()",
       "1,1,1,1,1"},
      {"[calculateNow.length, syncAnnotScan.length, dirty.length].join()", "0,0,0"},
      {"attrs(this, 'numFields')", "getc"},
      {"attrs(this, 'pageNum')", "getsetc"},
      {"attrs(this, 'numPages') + numPages", "c5"},
      {"attrs(this, 'documentFileName') + documentFileName", "cdoc.pdf"},
      {"['info', 'app', 'util', 'console', 'display', 'color'].map(function (k) {"
       " return attrs(this, k); }, this).join()",
       "c,c,c,c,c,c"},
      {"attrs(this, 'event')", "wec"},
      {"typeof doc", "undefined"},
      {"this.getField === getField", "true"},
      {"attrs(app, 'alert') + [app.alert, app.beep, app.response, app.launchURL, app.setTimeOut,"
       " app.setInterval, app.clearTimeOut, app.clearInterval].map(function (f) {"
       " return f.length; }).join()",
       "wc1,0,1,2,2,2,1,1"},
      {"[app.viewerType, app.viewerVariation, app.viewerVersion, app.formsVersion, app.platform,"
       " app.language].join() + attrs(app, 'viewerType')",
       "Exchange-Pro,Full,24,24,MAC,ENU"},
      {"Object.keys(app).length", "0"},
      {"[util.printf.length, util.printd.length, util.printx.length].join()", "1,2,2"},
      {"[console.println.length, console.show.length, console.hide.length,"
       " console.clear.length].join()",
       "1,0,0,0"},
      {"[display.visible, display.hidden, display.noPrint, display.noView].join() +"
       " attrs(display, 'noView')",
       "0,1,2,3"},
      {"app = 1; display = 2; typeof app + typeof display", "objectobject"},
      {"display.hidden = 7; display.hidden", "1"},
      {"Object.keys(info).join() + '=' + info.Title + ',' + info.Author + attrs(info, 'Title')",
       "Title,Author=Second,mewec"},
      {"Object.keys(event).join()",
       "name,type,value,change,changeEx,willCommit,rc,target,targetName,selStart,selEnd,"
       "commitKey,modifier,shift"},
      {"[event.name, event.type, event.targetName, event.target, event.selStart, event.shift,"
       " event.willCommit].join()",
       "Console,Doc,,,0,false,false"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    folvex_js::Event event;
    event.name = "Console";
    event.event_type = "Doc";
    folvex_js::DocInfo doc;
    doc.file_name = "doc.pdf";
    doc.page_count = 5;
    // Of two entries with one key the later value wins, yet the key keeps its first place:
    // info.Title is "Second" and the keys read "Title,Author".
    doc.info = {{"Title", "First"}, {"Author", "me"}, {"Title", "Second"}};
    const Outcome out = folvex_js::run(std::string(attrs_fn) + c.expression, event, doc, {}, {},
                                       1'000'000, 256);
    EXPECT_FALSE(out.error) << out.error.value_or("");
    EXPECT_EQ(out.result, c.result);
  }
}

TEST(JsEnvironment, GetFieldFindsExactNamesThenDescendants) {
  const std::vector<folvex_js::FieldState> fields = {text_field("a.b"), text_field("a.c"),
                                                     text_field("ab"), text_field(""),
                                                     text_field(".x")};
  struct Case {
    const char *expression;
    const char *result;
  };
  // No field is called "a", so getField('a') falls back to the first descendant in the list, a.b.
  // 'a.' gives null because its descendants would have to start with "a..". A missing argument
  // finds the field with the empty name. getNthFieldName truncates its index and turns negatives
  // and NaN into 0, so 2.9 gives index 2, "ab"; index 5 of five fields is past the end and gives
  // null. Two lookups of one field give two distinct objects.
  const Case cases[] = {
      {"getField('a').name", "a.b"},
      {"getField('a.c').name", "a.c"},
      {"getField('ab').name", "ab"},
      {"getField('a.') === null", "true"},
      {"getField().name", ""},
      {"getField('zz') === null", "true"},
      {"getField('ab') === getField('ab')", "false"},
      {"getNthFieldName(-3)", "a.b"},
      {"getNthFieldName(2.9)", "ab"},
      {"getNthFieldName(NaN)", "a.b"},
      {"getNthFieldName(5) === null", "true"},
      {"getNthFieldName(1e30) === null", "true"},
      {"numFields", "5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(result_of(c.expression, fields), c.result);
  }
}

// The list holds only "ab", so no real descendant such as "a.b" can answer first and hide a plain
// prefix match.
TEST(JsEnvironment, OnlyFieldsStartingWithTheNameAndAStopAreDescendants) {
  EXPECT_EQ(result_of("getField('a') === null", {text_field("ab")}), "true");
}

TEST(JsEnvironment, NativesRecordRequestsAlertsAndLines) {
  struct Case {
    const char *script;
    std::vector<Request> requests;
    std::vector<std::string> alerts;
    std::vector<std::string> console;
    const char *result;
  };
  using R = Request;
  // The page rows run against five pages: 7.9 is truncated to 7 and lowered to the last index, 4,
  // while -1 is raised to 0. Assigning the page already shown records a second request. An array
  // means different things to different natives: app.alert takes its first element, submitForm its
  // joined text "a,b", and resetForm each element as a name. Timers hand back an object, but their
  // scripts have not run when the last expression reads ran. console.clear drops the lines printed
  // before it.
  const Case cases[] = {
      {"pageNum = 7.9; pageNum", {R{R::GoToPage{4}}}, {}, {}, "4"},
      {"pageNum = -1; pageNum = 2; pageNum = 2; pageNum",
       {R{R::GoToPage{0}}, R{R::GoToPage{2}}, R{R::GoToPage{2}}}, {}, {}, "2"},
      {"app.alert({cMsg: 'hello'})", {}, {"hello"}, {}, "1"},
      {"app.alert(['one']); app.alert(); app.alert(7) === 1", {}, {"one", "", "7"}, {}, "true"},
      {"submitForm({cURL: 'https://x.example/s'}); submitForm(['a', 'b'])",
       {R{R::SubmitForm{"https://x.example/s"}}, R{R::SubmitForm{"a,b"}}}, {}, {}, nullptr},
      {"resetForm('a'); resetForm(['a', 'b']); resetForm()",
       {R{R::ResetForm{{"a"}}}, R{R::ResetForm{{"a", "b"}}}, R{R::ResetForm{{}}}}, {}, {},
       nullptr},
      {"print(); app.beep(); app.launchURL({cURL: 'https://w.example'}, true);"
       " app.launchURL('u')",
       {R{R::Print{}}, R{R::Beep{}}, R{R::LaunchUrl{"https://w.example"}}, R{R::LaunchUrl{"u"}}},
       {}, {}, nullptr},
      {"var ran = false; var t = app.setTimeOut(function () { ran = true; }, 0);"
       " app.setInterval('ran = true', 0); app.clearTimeOut(t); mailDoc(); calculateNow();"
       " syncAnnotScan(); dirty(); app.response('q') === null && !ran && typeof t",
       {}, {}, {}, "object"},
      {"console.println('one'); console.show(); console.println(2); console.println();",
       {}, {}, {"one", "2", ""}, nullptr},
      {"console.println('gone'); console.clear(); console.hide();", {}, {}, {}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out = run_script(c.script);
    EXPECT_FALSE(out.error) << out.error.value_or("");
    EXPECT_EQ(out.requests, c.requests);
    EXPECT_EQ(out.alerts, c.alerts);
    EXPECT_EQ(out.console, c.console);
    // A null result marks a row whose completion value is left unchecked; its effects are still
    // compared in full and in order.
    if (c.result)
      EXPECT_EQ(out.result, c.result);
  }
}

// With no last page to clamp to, 3 becomes 0, and the request is recorded all the same.
TEST(JsEnvironment, PageNumInADocumentWithoutPagesStaysZero) {
  folvex_js::Event event;
  const Outcome out = folvex_js::run("pageNum = 3; pageNum", event, {}, {}, {}, 1000, 256);
  EXPECT_EQ(out.result, "0");
  EXPECT_EQ(out.requests, std::vector<Request>{Request{Request::GoToPage{0}}});
}

TEST(JsEnvironment, FailingNativesRecordNothingAndCanBeCaught) {
  struct Case {
    const char *script;
    const char *error;
  };
  // Setting length alone is enough to pass the limit by one, without filling the array. In the
  // second row 'a' converts before the next element throws, so a list must be converted completely
  // before its request is recorded. The missing field fails because getField gave null, and the
  // symbols because they convert to neither a number nor a text.
  const Case cases[] = {
      {"var a = []; a.length = 1048577; resetForm(a);", "TypeError: array length exceeds 1048576"},
      {"resetForm(['a', {toString: function () { throw new Error('no'); }}]);", "Error: no"},
      {"getField('missing').value = 1;", nullptr},
      {"pageNum = Symbol('p');", nullptr},
      {"app.alert(Symbol('s'));", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out = run_script(c.script);
    // This has to be fatal, because the error is dereferenced below.
    ASSERT_TRUE(out.error);
    // Rows with a null error only need some error; its wording is left open.
    if (c.error)
      EXPECT_EQ(*out.error, c.error);
    EXPECT_TRUE(out.requests.empty());
    EXPECT_TRUE(out.alerts.empty());
  }
  // The limit is an ordinary exception to the script: the catch block's e.message becomes the
  // completion value, without the "TypeError: " that an uncaught one carries.
  const Outcome caught = run_script(
      "try { var a = []; a.length = 2000000; resetForm(a); } catch (e) { e.message }");
  EXPECT_EQ(caught.result, "array length exceeds 1048576");
}

// getField gives null for an unknown name, but an event target is built from the name alone and
// looks its field up when a property is read. typeof null is "object" too, so the second run is
// what proves there is an object: its error names the field.
TEST(JsEnvironment, AMissingTargetStillGivesAFieldObject) {
  folvex_js::Event event = folvex_js::Event::field("Keystroke", "nowhere", "v");
  const Outcome names = folvex_js::run("typeof event.target + event.targetName", event, {}, {},
                                       {}, 1000, 256);
  EXPECT_EQ(names.result, "objectnowhere");
  const Outcome read = folvex_js::run("event.target.value", event, {}, {}, {}, 1000, 256);
  EXPECT_EQ(read.error, "TypeError: no field named nowhere");
}

} // namespace
