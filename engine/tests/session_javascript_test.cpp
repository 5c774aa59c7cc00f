// Document JavaScript through the session: console lines and button scripts run against the
// form, their changes and resets as one undo step, and field scripts run while edits fill
// values, under one time budget per edit. Results are read back from the field listing and, for
// saved files, by qpdf and pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folvex/engine/edit.h"
#include "folvex/engine/js_runner.h"
#include "folvex/engine/session.h"
#include "folvex/forms/read.h"
#include "folvex/platform/json.h"
#include "folvex/testing/documents.h"
#include "session_test_support.h"
#include "folvex/testing/testing.h"
#include "settled_session.h"

namespace folvex_engine_tests {
namespace {

namespace fs = std::filesystem;
namespace edits = folvex_engine::edits;
using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_forms::FieldValue;
using Names = std::vector<std::string>;

// A widget that is its own text field, on page 3; `extra` adds entries such as /V or /AA.
std::string text_widget(std::string_view name, int y, std::string_view extra = "") {
  return fmt::format("<< /Type /Annot /Subtype /Widget /FT /Tx /T ({}) /Rect [72 {} 200 {}] "
                     "/P 3 0 R {} >>",
                     name, y, y + 20, extra);
}

// Fields "a.x" (1), "a.y" (2), "ab" (3), "b" (4) and "u" (empty), objects 5 to 10.
std::string family_form() {
  return one_page_pdf("/AcroForm << /Fields [5 0 R 8 0 R 9 0 R 10 0 R] >>",
                      "/Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]",
                      {"<< /T (a) /FT /Tx /Kids [6 0 R 7 0 R] >>",
                       "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /T (x) /V (1) "
                       "/Rect [72 700 200 720] /P 3 0 R >>",
                       "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /T (y) /V (2) "
                       "/Rect [72 650 200 670] /P 3 0 R >>",
                       text_widget("ab", 600, "/V (3)"), text_widget("b", 550, "/V (4)"),
                       text_widget("u", 500)});
}

std::map<std::string, Names> values_by_name(Session &session, DocId id) {
  std::map<std::string, Names> out;
  for (const auto &f : *session.find(id)->fields)
    out[f.full_name] = f.values;
  return out;
}

TEST(SessionJavaScript, ConsoleLineAnswersWithItsValueAndChangesNothing) {
  Session session;
  const DocId id = open_settled(session, family_form());
  auto ran = session.run_javascript(id, "  1+1  ", std::nullopt);
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_EQ(ran->result, "2");
  EXPECT_FALSE(ran->error);
  // The event a console line runs for, and the one of a button.
  ran = session.run_javascript(id, "event.name + '/' + event.type + '/' + event.target", std::nullopt);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->result, "Console/Doc/null");
  ran = session.run_javascript(id, "event.name + '/' + event.type + '/' + event.target.name", "b");
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->result, "Mouse Up/Field/b");
  // A run that changes nothing and asks for nothing applies no edit.
  EXPECT_TRUE(session.find(id)->editor->undo.empty());
  EXPECT_FALSE(session.find(id)->unsaved);
}

TEST(SessionJavaScript, RunsAreRefusedInTheOrderOfTheirChecks) {
  Session session;
  const DocId id = open_settled(session, family_form());
  const DocId unknown{id.value + 7};
  EXPECT_EQ(session.run_javascript(unknown, "1+1", "f").error().message(), "no such document");
  session.javascript_off = true;
  // Turned off wins over everything else, also for an unknown document.
  for (const DocId doc : {id, unknown})
    EXPECT_EQ(session.run_javascript(doc, "1+1", std::nullopt).error().message(),
              "JavaScript is turned off (Preferences ▸ JavaScript)");
  EXPECT_TRUE(session.find(id)->editor->undo.empty());
}

TEST(SessionJavaScript, ChangesAndResetsAreOneUndoStep) {
  struct Case {
    const char *script;
    std::map<std::string, Names> after;
  };
  const std::map<std::string, Names> before = {
      {"a.x", {"1"}}, {"a.y", {"2"}}, {"ab", {"3"}}, {"b", {"4"}}, {"u", {}}};
  const Case cases[] = {
      // "a" clears itself and what lies below it, not "ab".
      {"this.getField('u').value = 'Ada'; this.resetForm(['a']);",
       {{"a.x", {}}, {"a.y", {}}, {"ab", {"3"}}, {"b", {"4"}}, {"u", {"Ada"}}}},
      {"this.resetForm();", {{"a.x", {}}, {"a.y", {}}, {"ab", {}}, {"b", {}}, {"u", {}}}},
      {"this.resetForm(['b', 'a.y']);",
       {{"a.x", {"1"}}, {"a.y", {}}, {"ab", {"3"}}, {"b", {}}, {"u", {}}}},
      // A name that matches nothing clears nothing.
      {"this.resetForm(['zz']);", before},
      // The changes a failing script made before it threw still apply.
      {"this.getField('b').value = '9'; throw new Error('late');",
       {{"a.x", {"1"}}, {"a.y", {"2"}}, {"ab", {"3"}}, {"b", {"9"}}, {"u", {}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    Session session;
    const DocId id = open_settled(session, family_form());
    ASSERT_EQ(values_by_name(session, id), before);
    const auto ran = session.run_javascript(id, c.script, std::nullopt);
    ASSERT_TRUE(ran) << ran.error().message();
    EXPECT_TRUE(ran->requests.empty()) << "resets are the engine's";
    EXPECT_EQ(values_by_name(session, id), c.after);
    ASSERT_EQ(session.find(id)->editor->undo.size(), 1u);
    const auto undone = session.undo(id);
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, "Run JavaScript");
    EXPECT_EQ(values_by_name(session, id), before);
  }
}

TEST(SessionJavaScript, OtherRequestsAndTheErrorGoBackToTheCaller) {
  Session session;
  const DocId id = open_settled(session, family_form());
  const auto ran = session.run_javascript(
      id,
      "app.launchURL('https://example.org/a'); this.resetForm(['b']); app.alert('hi'); "
      "console.println('line'); throw new Error('boom');",
      std::nullopt);
  ASSERT_TRUE(ran) << ran.error().message();
  ASSERT_EQ(ran->requests.size(), 1u);
  const auto *url = std::get_if<folvex_js::Request::LaunchUrl>(&ran->requests[0].value);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->address, "https://example.org/a");
  EXPECT_EQ(ran->alerts, Names{"hi"});
  EXPECT_EQ(ran->console, Names{"line"});
  ASSERT_TRUE(ran->error);
  EXPECT_NE(ran->error->find("boom"), std::string::npos) << *ran->error;
  EXPECT_EQ(values_by_name(session, id).at("b"), Names{});
  // Nothing of a console run waits in the document's output.
  EXPECT_TRUE(session.take_js_output(id).empty());
}

// A form of field "a" with the given keystroke script, and "x" calculated as twice "a".
std::string keystroke_form(std::string_view keystroke) {
  return one_page_pdf(
      "/AcroForm << /Fields [5 0 R 6 0 R] /CO [6 0 R] >>", "/Annots [5 0 R 6 0 R]",
      {text_widget("a", 600,
                   fmt::format("/AA << /K << /S /JavaScript /JS ({}) >> >>", keystroke)),
       text_widget("x", 500,
                   "/AA << /C << /S /JavaScript /JS (event.value = 2 * "
                   "this.getField\\('a'\\).value;) >> >>")});
}

TEST(SessionJavaScript, FieldScriptsDecideAndChangeWhatAFillWrites) {
  struct Case {
    const char *keystroke;
    std::optional<std::string> refusal; // the fill's error, if refused
    Names a, x;
    Names errors;
  };
  const Case cases[] = {
      {"event.value = event.value + '0';", std::nullopt, {"40"}, {"80"}, {}},
      {"app.alert\\('too big'\\); event.rc = false;", "too big", {}, {}, {}},
      {"event.rc = false;", "The value entered does not match the format of the field [ a ]",
       {}, {}, {}},
      // A failing script never rejects: the value is taken as it was given.
      {"throw new Error\\('bad'\\);", std::nullopt, {"4"}, {"8"}, {"Error: bad"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keystroke);
    Session session;
    const DocId id = open_settled(session, keystroke_form(c.keystroke));
    const auto filled = session.apply(id, edits::FillField{"a", {FieldValue::Text{"4"}}});
    if (c.refusal) {
      ASSERT_FALSE(filled);
      EXPECT_NE(filled.error().message().find(*c.refusal), std::string::npos)
          << filled.error().message();
    } else {
      ASSERT_TRUE(filled) << filled.error().message();
    }
    const auto values = values_by_name(session, id);
    EXPECT_EQ(values.at("a"), c.a);
    EXPECT_EQ(values.at("x"), c.x);
    EXPECT_EQ(session.take_js_output(id).errors, c.errors);
  }
}

TEST(SessionJavaScript, OneEditsScriptsShareTheirTimeAndTheRestAreSkipped) {
  // Four totals whose scripts each run far longer than the edit's budget. Each turn of the loop
  // is short, so that the engine's check of the clock, which comes once per quarter of a million
  // instructions, comes often enough to stop the script well inside the wait's grace even on a
  // loaded machine; the loop limit is far past the budget.
  const std::string slow =
      "/AA << /C << /S /JavaScript /JS (while \\(true\\) "
      "{ new Array\\(20\\).join\\('ab'\\); } event.value = 1;) >> >>";
  const auto form = one_page_pdf(
      "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] /CO [6 0 R 7 0 R 8 0 R 9 0 R] >>",
      "/Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]",
      {text_widget("a", 700), text_widget("c1", 600, slow), text_widget("c2", 550, slow),
       text_widget("c3", 500, slow), text_widget("c4", 450, slow)});
  Session session;
  const DocId id = open_settled(session, form);
  const auto started = folvex_testing::process_cpu_time();
  ASSERT_TRUE(session.apply(id, edits::FillField{"a", {FieldValue::Text{"4"}}}));
  const auto errors = session.take_js_output(id).errors;
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  // Ended at the shared deadline: stopped by its own check of the clock, or, where a busy
  // machine kept that check past the wait's grace, abandoned, and its thread then ends by itself.
  EXPECT_TRUE(errors[0].starts_with("the script ran longer than")) << errors[0];
  EXPECT_TRUE(errors[0].ends_with("and was stopped") || errors[0].ends_with("and was abandoned"))
      << errors[0];
  folvex_js::wait_for_abandoned_below(1);
  EXPECT_EQ(errors[1], "The document's scripts were stopped: they took more than 3 seconds; 3 "
                       "more were skipped");
  // One budget, not four: well short of the four budgets the scripts would compute one by one.
  EXPECT_LT(folvex_testing::process_cpu_time() - started, std::chrono::seconds(9));
  EXPECT_EQ(values_by_name(session, id).at("a"), Names{"4"});
}

TEST(SessionJavaScript, SnapshotsCarryDisplayKindAndOptions) {
  struct Case {
    const char *flags; // the widget's /F entry, if any
    std::uint32_t display;
  };
  const Case cases[] = {{"/F 6", 1}, {"/F 36", 3}, {"", 0}, {"/F 4", 0},
                        {"/F 0", 2}, {"/F 4.5", 0}, {"/F (x)", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    const auto doc = folvex_testing::form_document(
        "<< /Fields [5 0 R] >>", {"[5 0 R]"},
        {{5, fmt::format("<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /Ff 3 /MaxLen 5 "
                         "/Rect [0 0 10 10] /P 3 0 R {} >>",
                         c.flags)}});
    const auto fields = folvex_forms::fields_with_adopted(doc).fields;
    ASSERT_EQ(fields.size(), 1u);
    const auto state = folvex_engine::js::field_state(doc, fields[0]);
    EXPECT_EQ(state.display, c.display);
    EXPECT_EQ(state.name, "t");
    EXPECT_EQ(state.kind, 0);
    EXPECT_TRUE(state.readonly);
    EXPECT_TRUE(state.required);
    EXPECT_EQ(state.char_limit, 5u);
  }
  // A check box's options are its widgets' on-states, in widget order.
  const auto doc = folvex_testing::form_document(
      "<< /Fields [5 0 R] >>", {"[6 0 R 7 0 R]"},
      {{5, "<< /FT /Btn /T (c) /Kids [6 0 R 7 0 R] >>"},
       {6, "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 0 10 10] /P 3 0 R "
           "/AP << /N << /Yes 8 0 R /Off 8 0 R >> >> >>"},
       {7, "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [20 0 30 10] /P 3 0 R "
           "/AP << /N << /Off 8 0 R /Maybe 8 0 R >> >> >>"},
       {8, "<< /Length 0 >>\nstream\n\nendstream"}});
  const auto fields = folvex_forms::fields_with_adopted(doc).fields;
  ASSERT_EQ(fields.size(), 1u);
  const auto state = folvex_engine::js::field_state(doc, fields[0]);
  EXPECT_EQ(state.kind, 1);
  EXPECT_EQ(state.items, (std::vector<std::pair<std::string, std::string>>{
                             {"Yes", "Yes"}, {"Maybe", "Maybe"}}));
}

TEST(SessionJavaScript, ChangesNameOnlyWhatDiffers) {
  folvex_js::FieldState a{.name = "a", .values = {"1"}};
  folvex_js::FieldState b{.name = "b", .values = {"2"}};
  auto hidden = b;
  hidden.display = 1;
  auto written = a;
  written.values = {"1", "3"};
  written.readonly = true;
  folvex_js::FieldState stranger{.name = "zz", .values = {"9"}};
  const auto changed = folvex_engine::js::changes({a, b}, {written, hidden, stranger});
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].name, "a");
  EXPECT_EQ(changed[0].value, (Names{"1", "3"}));
  EXPECT_EQ(changed[0].readonly, true);
  EXPECT_FALSE(changed[0].display);
  EXPECT_FALSE(changed[0].required);
  EXPECT_EQ(changed[1].name, "b");
  EXPECT_FALSE(changed[1].value);
  EXPECT_EQ(changed[1].display, 1);
  EXPECT_TRUE(folvex_engine::js::changes({a, b}, {a, b}).empty());
}

TEST(SessionJavaScript, ScriptsSeeTheDocumentsFacts) {
  Session session;
  const DocId id = open_settled(
      session, one_page_pdf("", "", {"<< /Title (Report) /Author <FEFF00C5> /Pages 3 >>"},
                            "/Info 5 0 R"));
  const auto ran = session.run_javascript(
      id, "this.info.title + '|' + this.info.author + '|' + this.numPages + '|' + this.documentFileName",
      std::nullopt);
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_EQ(ran->result, "Report|\u00c5|1|form.pdf");
  const auto &doc = session.find(id)->editor->doc;
  EXPECT_EQ(folvex_engine::js::info(doc),
            (std::vector<std::pair<std::string, std::string>>{{"title", "Report"},
                                                              {"author", "\u00c5"}}));
}

// A reportlab form of two amounts and a total, whose total is computed by a JavaScript
// calculation, filled, saved and read back by qpdf and pdftotext.
TEST(SessionJavaScript, CalculatedTotalIsWhatOutsideToolsRead) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf") && folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  const auto made_path = dir / "sum.pdf";
  const std::string maker = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
for i, name in enumerate(["a", "b", "total"]):
    c.acroForm.textfield(name=name, x=72, y=700 - 40 * i, width=120, height=20, borderWidth=0)
c.showPage()
c.save()
)";
  const auto made = folvex_testing::run_tool(
      {"/usr/bin/python3", "-c", maker, made_path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  std::ifstream in(made_path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  Session session;
  const DocId id = open_settled(session, bytes);
  ASSERT_TRUE(session.apply(
      id, edits::SetFieldScript{"total", "calculate",
                                "event.value = Number(this.getField('a').value) + "
                                "Number(this.getField('b').value) * 10;"}));
  ASSERT_TRUE(session.apply(id, edits::FillField{"a", {FieldValue::Text{"7"}}}));
  ASSERT_TRUE(session.apply(id, edits::FillField{"b", {FieldValue::Text{"3"}}}));
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved) << saved.error().message();
  const auto path = dir / "filled.pdf";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>((*saved)->data()),
             static_cast<std::streamsize>((*saved)->size()));
  const auto json = folvex_testing::run_tool(
      {"qpdf", "--json=2", "--json-key=acroform", path.string()});
  ASSERT_EQ(json.exit_code, 0) << json.output;
  const auto parsed = folvex_platform::json::parse(json.output, 64);
  ASSERT_TRUE(parsed);
  const auto *rows = parsed->find("acroform") ? parsed->find("acroform")->find("fields") : nullptr;
  ASSERT_TRUE(rows && rows->array());
  std::map<std::string, std::string> by_name;
  for (const auto &row : *rows->array()) {
    const auto *name = row.find("fullname");
    const auto *value = row.find("value");
    if (name && name->string() && value && value->string())
      by_name[*name->string()] = *value->string();
  }
  EXPECT_EQ(by_name["total"], "u:37");
  const auto text = folvex_testing::run_tool({"pdftotext", path.string(), "-"});
  EXPECT_NE(text.output.find("37"), std::string::npos) << text.output;
}

} // namespace
} // namespace folvex_engine_tests
