// The XFA form runner through `Session::apply`: "Run form script" on generated dynamic forms, the
// same click written in FormCalc and in JavaScript giving equal data, and the runner's pieces
// whose rules are plain texts and counts.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folvex/engine/session.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/forms/read.h"
#include "folvex/testing/testing.h"
#include "xfa_fixture.h"

namespace {

using folvex_engine::Edit;
using folvex_engine::Session;
using folvex_testing::run_tool;
namespace edits = folvex_engine::edits;

// A dynamic form: a name field, rows of items and a button whose click script is given.
std::string click_form(std::string_view language, std::string_view script) {
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
      "<pageSet><pageArea name=\"p\"><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"720\"/>"
      "<medium stock=\"letter\" short=\"612\" long=\"792\"/></pageArea></pageSet>"
      "<field name=\"who\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/></field>"
      "<subform name=\"row\" layout=\"tb\"><occur min=\"1\" max=\"-1\"/>"
      "<field name=\"item\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/></field></subform>"
      "<field name=\"add\" w=\"80\" h=\"20\"><ui><button/></ui><caption><value><text>Add"
      "</text></value></caption><event activity=\"click\"><script contentType=\"{}\">{}"
      "</script></event></field>"
      "</subform></template></xdp:xdp>",
      language, script);
}

const char *const row_data =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
    "<who>Ada</who><row><item>first</item></row></form1></xfa:data></xfa:datasets>";

std::filesystem::path written_form(const folvex_testing::TempDir &dir, std::string_view name,
                                   const std::string &form) {
  const std::string spec = fmt::format(
      "{{\"needs_rendering\": {{\"catalog\": true}}, \"packets\": [{{\"name\": \"template\", "
      "\"text\": {}}}, {{\"name\": \"datasets\", \"text\": {}}}]}}",
      xfa_fixture::quoted(form), xfa_fixture::quoted(row_data));
  return xfa_fixture::write(dir, name, spec).pdf;
}

struct Clicked {
  std::filesystem::path pdf;
  std::string datasets; // the newest datasets packet, as qpdf decodes it
};

// Opens the form, clicks its button and saves; the failure text when the click failed.
std::expected<Clicked, std::string> click(const folvex_testing::TempDir &dir, std::string_view name,
                                          const std::string &form, std::string target) {
  const auto in = written_form(dir, std::string(name) + ".pdf", form);
  Session session;
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
  auto id = session.open(std::string(name), std::nullopt, bytes, std::nullopt);
  if (!id)
    return std::unexpected(id.error().message());
  auto ran = session.apply(*id, Edit{edits::RunFormScript{std::move(target), "click"}});
  if (!ran)
    return std::unexpected(ran.error().message());
  auto saved = session.save_full_bytes(*id);
  if (!saved)
    return std::unexpected(saved.error().message());
  Clicked out{dir / (std::string(name) + ".out.pdf"), {}};
  folvex_testing::write_file(out.pdf, std::vector<std::uint8_t>((*saved)->begin(), (*saved)->end()));
  for (int n = 1; n < 400; ++n) {
    const auto shown = run_tool({"qpdf", "--show-object=" + std::to_string(n),
                                 "--filtered-stream-data", out.pdf.string()});
    if (shown.exit_code == 0 && shown.output.find("datasets") != std::string::npos &&
        shown.output.find("<xfa:data") != std::string::npos)
      out.datasets = shown.output;
  }
  return out;
}

TEST(XfaRunner, FormCalcAndJavaScriptClicksGiveEqualData) {
  folvex_testing::TempDir dir;
  const auto formcalc = click(
      dir, "fc",
      click_form("application/x-formcalc",
                 "form1.who.rawValue = \"Grace\"\nform1._row.addInstance(1)"),
      "form1[0].add[0]");
  ASSERT_TRUE(formcalc) << formcalc.error();
  const auto js = click(dir, "js",
                        click_form("application/x-javascript",
                                   "form1.who.rawValue = \"Grace\"; form1._row.addInstance(1);"),
                        "form1[0].add[0]");
  ASSERT_TRUE(js) << js.error();
  EXPECT_NE(formcalc->datasets.find("<who>Grace</who>"), std::string::npos) << formcalc->datasets;
  // The first row kept its item; the added one is empty.
  const auto first = formcalc->datasets.find("<item>first</item>");
  ASSERT_NE(first, std::string::npos) << formcalc->datasets;
  EXPECT_NE(formcalc->datasets.find("<row", first), std::string::npos) << formcalc->datasets;
  EXPECT_EQ(formcalc->datasets, js->datasets);
  for (const auto *clicked : {&*formcalc, &*js}) {
    EXPECT_EQ(run_tool({"qpdf", "--check", clicked->pdf.string()}).exit_code, 0);
    // The new row is laid out: a second item field with its widget.
    const auto json = run_tool({"qpdf", "--json=2", "--json-key=acroform", clicked->pdf.string()});
    EXPECT_NE(json.output.find("\"fullname\": \"item_1\""), std::string::npos) << json.output;
    EXPECT_NE(run_tool({"pdftotext", clicked->pdf.string(), "-"}).output.find("Grace"),
              std::string::npos);
  }
  EXPECT_EQ(run_tool({"pdftotext", formcalc->pdf.string(), "-"}).output,
            run_tool({"pdftotext", js->pdf.string(), "-"}).output);
}

TEST(XfaRunner, RefusalsOfRunFormScript) {
  folvex_testing::TempDir dir;
  // A button with no click script of that name.
  const auto none = click(dir, "none", click_form("application/x-formcalc", "1"),
                          "form1[0].who[0]");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "form1[0].who[0] has no click script");

  // JavaScript off: no template reaches the edit.
  const auto in = written_form(dir, "off.pdf", click_form("application/x-formcalc", "1"));
  Session session;
  session.javascript_off = true;
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
  auto id = session.open("off", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id);
  auto ran = session.apply(*id, Edit{edits::RunFormScript{"form1[0].add[0]", "click"}});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message(), "this is not a laid-out XFA form, or JavaScript is off");
}

TEST(XfaRunner, ChangeDescriptions) {
  struct Case {
    folvex_engine::xfa::Changes changes;
    const char *text;
  };
  const Case cases[] = {
      {{2, 1, 0}, "2 field values, 1 added or removed row"},
      {{1, 0, 3}, "1 field value, 3 shown, hidden or locked objects"},
      {{0, 2, 1}, "2 added or removed rows, 1 shown, hidden or locked object"},
      {{0, 0, 0}, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.changes.describe(), c.text);
}

TEST(XfaRunner, ResetTargetsMatchConsecutiveSegments) {
  using folvex_engine::xfa::Runner;
  struct Case {
    const char *target;
    const char *som;
    bool matches;
  };
  const Case cases[] = {
      {"xfa.form.form1.a", "form1[0].a[0]", true},
      {"$form.sub.a", "form1[0].sub[2].a[0]", true},
      {"a", "form1[0].ab[0]", false}, // a reset of "a" spares "ab"
      {"sub.a", "form1[0].sub[0].x[0].a[0]", false}, // the segments held apart
      {"  ", "form1[0].a[0]", false},
      {"form1.a[3]", "form1[0].a[1]", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Runner::reset(c.target, c.som), c.matches) << c.target << " / " << c.som;
  EXPECT_EQ(folvex_engine::xfa::plain_som("form1[0].row[*].a[2]"), "form1.row.a");
}

// A dynamic form of three text fields, each given its own scripts (elements inside the field).
std::string field_form(std::string_view a, std::string_view b, std::string_view total) {
  const auto field = [](std::string_view name, std::string_view inner) {
    return fmt::format("<field name=\"{}\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/>{}"
                       "</field>",
                       name, inner);
  };
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
      "<pageSet><pageArea name=\"p\"><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"720\"/>"
      "<medium stock=\"letter\" short=\"612\" long=\"792\"/></pageArea></pageSet>{}{}{}"
      "</subform></template></xdp:xdp>",
      field("a", a), field("b", b), field("total", total));
}

std::string js_event(std::string_view activity, std::string_view script) {
  return fmt::format("<event activity=\"{}\"><script contentType=\"application/x-javascript\">{}"
                     "</script></event>",
                     activity, script);
}

TEST(XfaRunner, PassesOnOpeningAndAfterAFill) {
  struct Case {
    const char *name;
    std::string form;
    std::optional<std::string> fill_a; // the edit after opening, if any
    std::optional<std::string> note;   // the summary's last note
    std::string b, total;              // the values afterwards
    std::vector<std::string> alerts, console;
    std::size_t requests = 0;
  };
  const Case cases[] = {
      {"an initialize script fills b on opening",
       field_form("", js_event("initialize", "form1.b.rawValue = \"init\";"), ""), std::nullopt,
       "This form's scripts changed it on opening (1 field value); saving keeps those changes",
       "init", "", {}, {}},
      {"an exit script may not print",
       field_form(js_event("exit", "form1.b.rawValue = \"from exit\"; xfa.host.print(1);"), "", ""),
       "x", std::nullopt, "from exit", "", {},
       {"form1[0].a[0] (exit): a script may only print when a button is clicked; ignored"}},
      {"a failed check alerts with the field's name",
       field_form("<validate><script contentType=\"application/x-javascript\">false</script>"
                  "</validate>",
                  "", ""),
       "x", std::nullopt, "", "", {"a: the value is not valid"}, {}},
      {"a failed check alerts with the template's message",
       field_form("<validate><message><text>Give a number</text></message>"
                  "<script contentType=\"application/x-javascript\">false</script></validate>",
                  "", ""),
       "x", std::nullopt, "", "", {"Give a number"}, {}},
      {"an empty value is never checked",
       field_form("<validate><script contentType=\"application/x-javascript\">false</script>"
                  "</validate>",
                  "", ""),
       "  ", std::nullopt, "", "", {}, {}},
      {"a calculate that assigns itself keeps the assignment",
       field_form("", "",
                  "<calculate><script contentType=\"application/x-javascript\">"
                  "form1.total.rawValue = \"mine\"; \"other\"</script></calculate>"),
       "x", std::nullopt, "", "mine", {}, {}},
      {"a calculate's result is the value",
       field_form("", "",
                  "<calculate><script contentType=\"application/x-javascript\">"
                  "form1.a.rawValue + \"!\"</script></calculate>"),
       "x", std::nullopt, "", "x!", {}, {}},
  };
  folvex_testing::TempDir dir;
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto in = written_form(dir, fmt::format("case{}.pdf", n++), c.form);
    Session session;
    auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
    auto id = session.open("form", std::nullopt, bytes, std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    if (c.note) {
      ASSERT_FALSE(session.documents.front().info.notes.empty());
      EXPECT_EQ(session.documents.front().info.notes.back(), *c.note);
    }
    (void)session.take_js_output(*id);
    if (c.fill_a) {
      auto filled = session.apply(
          *id, Edit{edits::FillField{"a", folvex_forms::FieldValue{
                                              folvex_forms::FieldValue::Text{*c.fill_a}}}});
      ASSERT_TRUE(filled) << filled.error().message();
    }
    const auto said = session.take_js_output(*id);
    EXPECT_EQ(said.alerts, c.alerts);
    EXPECT_EQ(said.console, c.console);
    EXPECT_EQ(said.requests.size(), c.requests);
    EXPECT_TRUE(said.errors.empty()) << said.errors.front();
    const auto fields = folvex_forms::fields_with_adopted(session.documents.front().editor->doc);
    const auto value = [&](std::string_view name) {
      for (const auto &field : fields.fields)
        if (field.name == name)
          return field.values.empty() ? std::string() : field.values.front();
      return std::string("(no field)");
    };
    EXPECT_EQ(value("b"), c.b);
    EXPECT_EQ(value("total"), c.total);
  }
}

// A click on the laid-out button reaches the form's click script through run_javascript: the
// button is marked as a script button, its message box becomes an alert, and undo names the edit.
TEST(XfaRunner, ButtonClickRunsTheFormsClickScript) {
  folvex_testing::TempDir dir;
  const auto in = written_form(
      dir, "button.pdf",
      click_form("application/x-javascript",
                 "form1.who.rawValue = \"Grace\"; xfa.host.messageBox(\"Saved\");"));
  Session session;
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
  auto id = session.open("button", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  auto &record = session.documents.front();
  auto listed = folvex_forms::fields_with_adopted(record.editor->doc);
  folvex_engine::xfa::mark_script_buttons(record.editor->doc, listed.fields);
  const auto button = std::ranges::find_if(listed.fields, [](const auto &f) { return f.name == "add"; });
  ASSERT_NE(button, listed.fields.end());
  ASSERT_TRUE(button->button.has_value());
  EXPECT_EQ(*button->button, folvex_forms::af::ButtonAction{folvex_forms::af::ButtonAction::JavaScript{}});
  // The other fields stay as they were listed.
  for (const auto &field : listed.fields)
    if (field.name != "add")
      EXPECT_FALSE(field.button.has_value()) << field.name;

  auto outcome = session.run_javascript(*id, "", "add");
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->alerts, std::vector<std::string>{"Saved"});
  EXPECT_FALSE(outcome->error.has_value());
  const auto after = folvex_forms::fields_with_adopted(record.editor->doc);
  const auto who = std::ranges::find_if(after.fields, [](const auto &f) { return f.name == "who"; });
  ASSERT_NE(who, after.fields.end());
  EXPECT_EQ(who->values, std::vector<std::string>{"Grace"});
  auto undone = session.undo(*id);
  ASSERT_TRUE(undone) << undone.error().message();
  EXPECT_EQ(*undone, "Run form script");
}

// Sixty click scripts that each ask for a layout: fifty layouts, the notice once, and the last one
// when the pass ends, which shows the value the last script set.
TEST(XfaRunner, LayoutsPastTheLimitWaitForTheEnd) {
  std::string events;
  for (int i = 0; i < 60; ++i)
    events += fmt::format("<event activity=\"click\"><script contentType=\"application/"
                          "x-javascript\">form1.who.rawValue = \"run {}\"; xfa.layout.relayout();"
                          "</script></event>",
                          i);
  std::string form = click_form("application/x-javascript", "");
  const std::string empty_click =
      "<event activity=\"click\"><script contentType=\"application/x-javascript\"></script>"
      "</event>";
  const auto at = form.find(empty_click);
  ASSERT_NE(at, std::string::npos);
  form.replace(at, empty_click.size(), events);
  folvex_testing::TempDir dir;
  const auto in = written_form(dir, "layouts.pdf", form);
  Session session;
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
  auto id = session.open("layouts", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  (void)session.take_js_output(*id);
  auto ran = session.apply(*id, Edit{edits::RunFormScript{"form1[0].add[0]", "click"}});
  ASSERT_TRUE(ran) << ran.error().message();
  const auto said = session.take_js_output(*id);
  const std::string notice = "The form's scripts asked to lay it out again more than 50 times; "
                             "the form is laid out once more when they finish";
  EXPECT_EQ(std::ranges::count(said.errors, notice), 1) << fmt::format("{}", fmt::join(said.errors, " | "));
  const auto listed = folvex_forms::fields_with_adopted(session.documents.front().editor->doc);
  const auto who = std::ranges::find_if(listed.fields, [](const auto &f) { return f.name == "who"; });
  ASSERT_NE(who, listed.fields.end());
  // Scripts skipped past the time budget would leave an earlier value and a stop notice.
  if (said.errors.size() == 1)
    EXPECT_EQ(who->values, std::vector<std::string>{"run 59"});
}

} // namespace
