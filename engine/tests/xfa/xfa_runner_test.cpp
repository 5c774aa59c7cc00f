// The XFA form runner through `Session::apply`: "Run form script" on generated dynamic forms, the
// same click written in FormCalc and in JavaScript giving equal data, and the runner's pieces
// whose rules are plain texts and counts.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folvex/cos/writer.h"
#include "folvex/engine/session.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/forms/read.h"
#include "folvex/testing/testing.h"
#include "folvex/xfa/script.h"
#include "runner_forms.h"

namespace {

using folvex_engine::Edit;
using folvex_engine::Session;
using folvex_testing::run_tool;
namespace edits = folvex_engine::edits;

using runner_forms::click_form;
using runner_forms::js_event;
using runner_forms::written_form;

// What a successful click leaves behind. The path is kept beside the packet so that a test can run
// more tools on the same saved file.
struct Clicked {
  std::filesystem::path pdf;
  std::string datasets; // the newest datasets packet, as qpdf decodes it
};

// The form's stored presence and access overrides as `qpdf --json=2` shows them: the dictionary
// under /QvXfaOverrides, or an empty text.
std::string overrides_json(const std::filesystem::path &pdf) {
  const auto json = run_tool({"qpdf", "--json=2", pdf.string()}).output;
  const auto key = json.find("\"/QvXfaOverrides\"");
  // A missing key is handed on as npos, so the one check below covers both a file without
  // overrides and a key with no dictionary after it.
  const auto open = key == std::string::npos ? key : json.find('{', key);
  if (open == std::string::npos)
    return {};
  // The braces are counted to find the end of the dictionary, nested ones included: for {"a":
  // {"b": 1}} the depth goes 1, 2, 1, 0, and the text is cut after the brace that brings it back
  // to 0.
  int depth = 0;
  for (std::size_t at = open; at < json.size(); ++at) {
    depth += json[at] == '{' ? 1 : json[at] == '}' ? -1 : 0;
    if (depth == 0)
      return json.substr(open, at - open + 1);
  }
  return {};
}

// The newest datasets packet of a saved file, as qpdf decodes it.
std::string newest_datasets(const std::filesystem::path &pdf) {
  std::string datasets;
  // The search goes on after a match, so the packet with the highest object number is the one
  // returned; that is the newest as long as later packets get higher numbers. Numbers qpdf cannot
  // show as a decoded stream are skipped by their exit code, and a file with no match gives an
  // empty text.
  for (int n = 1; n < 400; ++n) {
    const auto shown = run_tool(
        {"qpdf", "--show-object=" + std::to_string(n), "--filtered-stream-data", pdf.string()});
    if (shown.exit_code == 0 && shown.output.find("datasets") != std::string::npos &&
        shown.output.find("<xfa:data") != std::string::npos)
      datasets = shown.output;
  }
  return datasets;
}

// Opens the form, clicks its button and saves; the failure text when the click failed.
std::expected<Clicked, std::string> click(const folvex_testing::TempDir &dir, std::string_view name,
                                          const std::string &form, std::string target) {
  // Written as a dynamic form, the default, so the opening lays it out and the button exists by
  // the time the script is run.
  const auto in = written_form(dir, std::string(name) + ".pdf", form);
  Session session;
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
  auto id = session.open(std::string(name), std::nullopt, bytes, std::nullopt);
  if (!id)
    return std::unexpected(id.error().message());
  // The target is a path with an index on every segment, such as "form1[0].add[0]". A refusal
  // comes back as an error and ends here, so no output file is written for it.
  auto ran = session.apply(*id, Edit{edits::RunFormScript{std::move(target), "click"}});
  if (!ran)
    return std::unexpected(ran.error().message());
  auto saved = session.save_full_bytes(*id);
  if (!saved)
    return std::unexpected(saved.error().message());
  Clicked out{dir / (std::string(name) + ".out.pdf"), {}};
  folvex_testing::write_file(out.pdf, std::vector<std::uint8_t>((*saved)->begin(), (*saved)->end()));
  out.datasets = newest_datasets(out.pdf);
  return out;
}

// The two scripts do the same three things: set a value, add a row and lock a field. Each result
// is checked on its own first and then against the other, as two equal but empty results would
// pass a bare comparison.
TEST(XfaRunner, FormCalcAndJavaScriptClicksGiveEqualData) {
  folvex_testing::TempDir dir;
  // In XFA `_row` is the instance manager of the subform `row`. It may add an instance here
  // because the form's occur element has a max of -1, which sets no upper bound.
  const auto formcalc = click(
      dir, "fc",
      click_form("application/x-formcalc",
                 "form1.who.rawValue = \"Grace\"\nform1._row.addInstance(1)\n"
                 "form1.who.access = \"readOnly\""),
      "form1[0].add[0]");
  ASSERT_TRUE(formcalc) << formcalc.error();
  const auto js = click(dir, "js",
                        click_form("application/x-javascript",
                                   "form1.who.rawValue = \"Grace\"; form1._row.addInstance(1); "
                                   "form1.who.access = \"readOnly\";"),
                        "form1[0].add[0]");
  ASSERT_TRUE(js) << js.error();
  EXPECT_NE(formcalc->datasets.find("<who>Grace</who>"), std::string::npos) << formcalc->datasets;
  // The first row kept its item; the added one is empty.
  const auto first = formcalc->datasets.find("<item>first</item>");
  // The search for "<row" starts at the first item's text. The row holding that item opens before
  // this point and cannot match, so a hit is a later row.
  ASSERT_NE(first, std::string::npos) << formcalc->datasets;
  EXPECT_NE(formcalc->datasets.find("<row", first), std::string::npos) << formcalc->datasets;
  // The packets are compared as whole texts, so the two languages have to agree on the order and
  // the form of the nodes and not just on the values.
  EXPECT_EQ(formcalc->datasets, js->datasets);
  // The name field locked by each script, kept in the form's overrides.
  const auto locked = overrides_json(formcalc->pdf);
  EXPECT_NE(locked.find("readOnly"), std::string::npos) << locked;
  EXPECT_NE(locked.find("who"), std::string::npos) << locked;
  EXPECT_EQ(locked, overrides_json(js->pdf));
  // Equal data could still come with a broken file or a missing widget, so each saved file is also
  // read by outside tools.
  for (const auto *clicked : {&*formcalc, &*js}) {
    EXPECT_EQ(run_tool({"qpdf", "--check", clicked->pdf.string()}).exit_code, 0);
    // The new row is laid out: a second item field with its widget.
    const auto json = run_tool({"qpdf", "--json=2", "--json-key=acroform", clicked->pdf.string()});
    // Two fields cannot share one full name as separate fields, so the item of the second row is
    // listed with a suffix, while the first stays `item`.
    EXPECT_NE(json.output.find("\"fullname\": \"item_1\""), std::string::npos) << json.output;
    EXPECT_NE(run_tool({"pdftotext", clicked->pdf.string(), "-"}).output.find("Grace"),
              std::string::npos);
  }
  EXPECT_EQ(run_tool({"pdftotext", formcalc->pdf.string(), "-"}).output,
            run_tool({"pdftotext", js->pdf.string(), "-"}).output);
}

// Both refusals are plain errors of the edit. In the first the target does exist: `who` is a text
// field of the form, but the click event sits on `add`, and the message repeats the path it was
// given.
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
  // Set before the opening, so neither the opening nor the click runs scripts. The button's script
  // is FormCalc, yet it is refused too: the switch covers the form's scripts in both languages,
  // whatever the message calls them.
  session.javascript_off = true;
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
  auto id = session.open("off", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id);
  auto ran = session.apply(*id, Edit{edits::RunFormScript{"form1[0].add[0]", "click"}});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message(), "this is not a laid-out XFA form, or JavaScript is off");
}

// The three counts stand for values, rows and objects, in this order. A count of zero leaves its
// part out, a count of one takes the singular, and three zeros give an empty text, so callers can
// test for "nothing changed" by the text.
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

// A target is matched by its names, and indexes play no part: "form1.a[3]" fits "form1[0].a[1]". A
// leading "xfa.form" or "$form" is no segment of the object's path, so "$form.sub.a" looks for
// `sub` directly followed by `a` and finds it in form1, sub, a. A blank target matches nothing.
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
  // Each bracketed part goes, the `[*]` of a path that means all rows as well as a number.
  EXPECT_EQ(folvex_engine::xfa::plain_som("form1[0].row[*].a[2]"), "form1.row.a");
}

// A dynamic form of three text fields, each given its own scripts (elements inside the field).
std::string field_form(std::string_view a, std::string_view b, std::string_view total) {
  // The inner text is put into the template as it is, so callers pass finished XML elements and
  // escape what their scripts need escaped. An empty text gives a plain field.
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

// Each case opens its own form, fills `a` if it has a value for it, and then compares both what
// the scripts said and what the fields hold.
TEST(XfaRunner, PassesOnOpeningAndAfterAFill) {
  struct Case {
    const char *name;
    std::string form;
    // Without a value the case stops after the opening, and the expected values are what the
    // opening's scripts left.
    std::optional<std::string> fill_a; // the edit after opening, if any
    std::optional<std::string> note;   // the summary's last note
    std::string b, total;              // the values afterwards
    std::vector<std::string> alerts, console;
    // Zero in each case. For the exit script that prints, this is the point: the print must leave
    // no request behind, just the line on the console.
    std::size_t requests = 0;
  };
  // In the exit case the assignment to `b` stands although the print after it is ignored. The
  // value of two spaces counts as empty, so its check raises no alert. A calculate normally gives
  // its last value to the field, "x" becoming "x!", but one that sets its own field keeps that:
  // `total` is "mine" and not "other".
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
    // The note about the scripts has to be the last one, so a note added after it on opening would
    // show up here.
    if (c.note) {
      ASSERT_FALSE(session.documents.front().info.notes.empty());
      EXPECT_EQ(session.documents.front().info.notes.back(), *c.note);
    }
    (void)session.take_js_output(*id);
    // The output of the opening was taken just above, so the alerts and console lines checked next
    // are those of the fill alone.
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
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(said.errors.empty()) << said.errors.front();
    const auto fields = folvex_forms::fields_with_adopted(session.documents.front().editor->doc);
    const auto value = [&](std::string_view name) {
      for (const auto &field : fields.fields)
        if (field.name == name)
          return field.values.empty() ? std::string() : field.values.front();
      // A text of its own for a field that is not there, as several cases expect an empty value
      // and would otherwise pass without the field.
      return std::string("(no field)");
    };
    EXPECT_EQ(value("b"), c.b);
    EXPECT_EQ(value("total"), c.total);
  }
}

// A click on the laid-out button reaches the form's click script through run_javascript: the
// button is marked as a script button, its message box becomes an alert, and undo names the edit.
TEST(XfaRunner, ButtonClickRunsTheFormsClickScript) {
  // The click script writes a value and opens a message box, so one click shows both ways a
  // script's work comes out: in the document and in the outcome.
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
  // This changes the list it is given and not the document. The document is passed so that the
  // form's click scripts can be matched to the listed fields.
  folvex_engine::xfa::mark_script_buttons(record.editor->doc, listed.fields);
  const auto button = std::ranges::find_if(listed.fields, [](const auto &f) { return f.name == "add"; });
  ASSERT_NE(button, listed.fields.end());
  ASSERT_TRUE(button->button.has_value());
  EXPECT_EQ(*button->button, folvex_forms::af::ButtonAction{folvex_forms::af::ButtonAction::JavaScript{}});
  // The other fields stay as they were listed.
  for (const auto &field : listed.fields)
    if (field.name != "add")
      EXPECT_FALSE(field.button.has_value()) << field.name;

  // The script text is empty and the field is named "add", the name in the field list, where the
  // edit itself takes the path "form1[0].add[0]". The script that runs is the one in the form.
  auto outcome = session.run_javascript(*id, "", "add");
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->alerts, std::vector<std::string>{"Saved"});
  EXPECT_FALSE(outcome->error.has_value());
  // Listed again, since the first list was read before the click and still holds the old value.
  const auto after = folvex_forms::fields_with_adopted(record.editor->doc);
  const auto who = std::ranges::find_if(after.fields, [](const auto &f) { return f.name == "who"; });
  ASSERT_NE(who, after.fields.end());
  EXPECT_EQ(who->values, std::vector<std::string>{"Grace"});
  // Undo returns the name of the edit it took back, which shows that the click was recorded as a
  // form script edit.
  auto undone = session.undo(*id);
  ASSERT_TRUE(undone) << undone.error().message();
  EXPECT_EQ(*undone, "Run form script");
}

// Sixty click scripts that each ask for a layout: fifty layouts, the notice once, and the last one
// when the pass ends, which shows the value the last script set.
TEST(XfaRunner, LayoutsPastTheLimitWaitForTheEnd) {
  // Sixty events on one button, all run by a single click in their order. Each sets its own number
  // before asking for a layout, so the value shown at the end tells which script was the last to
  // count.
  std::string events;
  for (int i = 0; i < 60; ++i)
    events += fmt::format("<event activity=\"click\"><script contentType=\"application/"
                          "x-javascript\">form1.who.rawValue = \"run {}\"; xfa.layout.relayout();"
                          "</script></event>",
                          i);
  // The click event can only be swapped while its script is empty and its language is JavaScript,
  // because the helper searches for exactly that text. It returns the form unchanged when it finds
  // nothing, which the assertion below would catch.
  const std::string form =
      runner_forms::with_click_events(click_form("application/x-javascript", ""), events);
  ASSERT_EQ(form.find("<script contentType=\"application/x-javascript\"></script>"),
            std::string::npos);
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
  // Ten of the sixty requests are past the limit of fifty, but the notice is expected once and not
  // ten times.
  EXPECT_EQ(std::ranges::count(said.errors, notice), 1) << fmt::format("{}", fmt::join(said.errors, " | "));
  const auto listed = folvex_forms::fields_with_adopted(session.documents.front().editor->doc);
  const auto who = std::ranges::find_if(listed.fields, [](const auto &f) { return f.name == "who"; });
  ASSERT_NE(who, listed.fields.end());
  // Scripts skipped past the time budget would leave an earlier value and a stop notice.
  if (said.errors.size() == 1)
    EXPECT_EQ(who->values, std::vector<std::string>{"run 59"});
}

} // namespace

namespace {

// A runner over a freshly opened click form: its session, record and template.
struct RunnerFixture {
  // The record points into the session, and a runner works on the template and the context held
  // here, leaving its messages in the context. The fixture therefore has to outlive the runner and
  // stay where it is, which is why it is filled in place and not returned.
  Session session;
  folvex_engine::Document *record = nullptr;
  std::optional<folvex_xfa::model::Template> form;
  folvex_engine::xfa::ScriptContext context;
};

// False when the file cannot be opened or no template can be read from it; the fixture is then
// only partly filled and must not be used.
bool open_fixture(RunnerFixture &into, const folvex_testing::TempDir &dir, std::string_view name,
                  const std::string &form) {
  const auto in = written_form(dir, std::string(name) + ".pdf", form);
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
  auto id = into.session.open(std::string(name), std::nullopt, bytes, std::nullopt);
  if (!id)
    return false;
  into.record = into.session.find(*id);
  auto parsed = folvex_xfa::script::template_of(into.record->editor->doc);
  if (!parsed)
    return false;
  into.form = std::move(*parsed);
  // The tests build their runner themselves, so the page count it works with is copied from the
  // record by hand.
  into.context.page_count = into.record->info.pages.size();
  return true;
}

// The document as written, its dates left out (each opening has its own).
std::string written_text(const folvex_cos::document::Document &doc) {
  // With a fixed seed the file identifier does not differ from one write to the next, so two
  // documents with equal content give equal texts.
  folvex_cos::writer::WriteOptions options;
  options.id_seed = folvex_cos::writer::standard_id_seed;
  auto bytes = folvex_cos::writer::write_incremental(doc, options);
  if (!bytes)
    return "(not written)";
  // Matches a string in parentheses that starts with "D:" and 4 to 14 digits, up to its closing
  // parenthesis, so a time zone after the digits goes too. It is static, so the expression is
  // compiled on the first call only.
  static const std::regex date(R"(\(D:[0-9]{4,14}[^)]*\))");
  return std::regex_replace(std::string(bytes->begin(), bytes->end()), date, "(D:)");
}

// The hook is a plain function and cannot carry a counter of its own, so the count is kept here
// and has to be set to zero before each pass that is measured.
std::atomic<int> layouts_seen{0};
// The hook is called for other steps of a pass as well, so they are told apart by name.
void count_layouts(std::string_view step) {
  if (step == "layout")
    ++layouts_seen;
}

} // namespace

// Layouts asked for once the budget is spent each wait for the one at the end: however many
// there were, the pass writes what one layout writes.
TEST(XfaRunner, LayoutsPastTheBudgetWaitForTheEnd) {
  using folvex_engine::xfa::Runner;
  const std::string form = click_form("application/x-javascript", "");
  folvex_testing::TempDir dir;
  struct Laid {
    std::string text;
    int layouts = 0;
  };
  // Each call opens the form afresh, so the passes start from equal documents and their written
  // texts can be compared. Failures are returned as texts starting with "(not" or "(failed", which
  // the caller looks for.
  const auto laid_out = [&](int requests, bool spent) -> Laid {
    RunnerFixture fixture;
    if (!open_fixture(fixture, dir, "relayout", form))
      return {"(not opened)"};
    auto &doc = fixture.record->editor->doc;
    // A start one hour in the past against a budget of thirty minutes: the time is used up before
    // the first request, with no waiting and whatever the speed of the machine.
    const auto start = spent ? folvex_engine::xfa::Clock::now() - std::chrono::hours(1)
                             : folvex_engine::xfa::Clock::now();
    Runner runner(doc, *fixture.form, fixture.context, std::chrono::minutes(30), start);
    // Counting begins after the opening, which has laid out the form itself; that layout must not
    // be added to those of the pass.
    layouts_seen = 0;
    folvex_engine::xfa::set_pass_hook_for_testing(count_layouts);
    Laid out;
    for (int i = 0; i < requests && out.text.empty(); ++i)
      if (auto laid = runner.relayout(); !laid)
        out.text = "(failed: " + laid.error() + ")";
    // A layout that was put off is made here, so the hook has to stay set until after this call.
    // An earlier failure is kept in preference to one from here.
    if (auto done = runner.finish(); !done && out.text.empty())
      out.text = "(failed: " + done.error() + ")";
    folvex_engine::xfa::set_pass_hook_for_testing(nullptr);
    out.layouts = layouts_seen.load();
    // Holds for the spent budget too: putting off a layout for lack of time is expected to raise
    // no message.
    EXPECT_TRUE(fixture.context.output.errors.empty()) << fixture.context.output.errors.front();
    if (out.text.empty())
      out.text = written_text(doc);
    return out;
  };
  const Laid once = laid_out(1, false);
  ASSERT_EQ(once.text.find("(not"), std::string::npos) << once.text.substr(0, 200);
  ASSERT_EQ(once.text.find("(failed"), std::string::npos) << once.text.substr(0, 200);
  EXPECT_EQ(once.layouts, 1);
  // Three requests give three layouts and not four: with nothing put off, finishing adds none of
  // its own.
  EXPECT_EQ(laid_out(3, false).layouts, 3) << "within the budget each request is laid out";
  // Sixty is also more than the fifty layouts a pass may make, and still one layout and no notice
  // are expected.
  for (const int requests : {1, 2, 60}) {
    SCOPED_TRACE(requests);
    const Laid spent = laid_out(requests, true);
    EXPECT_EQ(spent.layouts, 1);
    // Compared inside EXPECT_TRUE, so a failure does not print two whole PDF files.
    EXPECT_TRUE(spent.text == once.text) << "the pass writes what one layout writes";
  }
}

// The pass's limits on scripts and on alerts: the 2,001st script is skipped, and the 101st alert
// dropped, each with its notice.
TEST(XfaRunner, ThePassLimitsScriptsAndAlerts) {
  folvex_testing::TempDir dir;
  {
    // The runner is driven directly here, since a form would need 2,001 events to reach the limit
    // through a click.
    RunnerFixture fixture;
    ASSERT_TRUE(open_fixture(fixture, dir, "scripts",
                             click_form("application/x-javascript", "1;")));
    (void)fixture.session.take_js_output(fixture.record->id);
    // A budget no run can spend: only the count stops the scripts.
    folvex_engine::xfa::Runner runner(fixture.record->editor->doc, *fixture.form,
                                      fixture.context, std::chrono::hours(24));
    // The events found for one object and activity; the form has a single click script, and the
    // same event is run again and again below.
    const auto events = runner.events_of("form1[0].add[0]", "click");
    ASSERT_EQ(events.size(), 1u);
    std::size_t ran = 0, skipped = 0;
    for (int i = 0; i < 2001; ++i) {
      // The outcome has two levels: an error means that the run failed, while a value says whether
      // the script ran (true) or was skipped (false). A script past the limit is therefore no
      // error, and 2,001 calls give 2,000 and 1.
      auto outcome = runner.run(events.front(), "");
      ASSERT_TRUE(outcome) << outcome.error();
      (*outcome ? ran : skipped) += 1;
    }
    EXPECT_EQ(ran, 2000u);
    EXPECT_EQ(skipped, 1u);
    // The notice names how many scripts were skipped, so it is read after the pass has ended and
    // that number can no longer grow.
    ASSERT_TRUE(runner.finish());
    EXPECT_EQ(fixture.context.output.errors,
              std::vector<std::string>{
                  "The form's scripts were stopped: more than 2000 scripts ran; 1 more were skipped"});
  }
  // Two click scripts: one hundred alerts, then one more.
  const std::string events =
      runner_forms::js_event(
          "click", "for (var i = 1; i &lt;= 100; i++) xfa.host.messageBox(\"alert \" + i);") +
      runner_forms::js_event("click", "xfa.host.messageBox(\"alert 101\");");
  // The scripts are placed inside XML, so the loop's "less than" is written as an entity and
  // becomes the plain character when the template is parsed. The first script uses up the limit of
  // 100 exactly, and the second goes one past it.
  const auto in = written_form(
      dir, "alerts.pdf",
      runner_forms::with_click_events(click_form("application/x-javascript", ""), events));
  Session session;
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
  auto id = session.open("alerts", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  (void)session.take_js_output(*id);
  auto ran = session.apply(*id, Edit{edits::RunFormScript{"form1[0].add[0]", "click"}});
  ASSERT_TRUE(ran) << ran.error().message();
  const auto said = session.take_js_output(*id);
  ASSERT_EQ(said.alerts.size(), 100u);
  // The last alert kept is number 100, so it is the newest message that is dropped and not the
  // oldest.
  EXPECT_EQ(said.alerts.back(), "alert 100");
  EXPECT_EQ(said.errors, std::vector<std::string>{"The form's scripts produced too much output; 1 "
                                                  "more messages were left out"});
}

// What the form's scripts write after a fill is what the document's record lists and its pages
// show at once, as after a click: the list the fill itself made is older than their writes. A
// change script that adds a row lays the form out again, and the record follows the new layout.
TEST(XfaRunner, ScriptWritesAfterAFillAreListedAndDrawnAtOnce) {
  const auto field = [](std::string_view name, std::string_view inner) {
    return fmt::format("<field name=\"{}\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/>{}"
                       "</field>",
                       name, inner);
  };
  // `change` is the part that differs between the cases. The rest gives each kind of script a
  // field of its own to write: the change script `echo`, the exit script `left` and the calculate
  // `total`, so a missing write can be traced to its script.
  const auto form = [&](std::string_view change) {
    return fmt::format(
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
        "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
        "<pageSet><pageArea name=\"p\"><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"720\"/>"
        "<medium stock=\"letter\" short=\"612\" long=\"792\"/></pageArea></pageSet>{}{}{}{}"
        "<subform name=\"row\" layout=\"tb\"><occur min=\"1\" max=\"-1\"/>{}</subform>"
        "</subform></template></xdp:xdp>",
        field("who",
              js_event("change", change) + js_event("exit", "form1.left.rawValue = \"exit \" + "
                                                            "form1.who.rawValue;")),
        field("echo", ""), field("left", ""),
        field("total", "<calculate><script contentType=\"application/x-javascript\">"
                       "form1.who.rawValue + \"!\"</script></calculate>"),
        field("item", ""));
  };
  struct Case {
    const char *name;
    std::string change;
    // The form starts with one row, its occur minimum, and so with one item; the case that calls
    // addInstance ends with two.
    std::size_t items; // item fields listed afterwards
  };
  const Case cases[] = {
      {"values only", "form1.echo.rawValue = \"changed\";", 1},
      {"a row added as well", "form1.echo.rawValue = \"changed\"; form1._row.addInstance(1);", 2},
  };
  folvex_testing::TempDir dir;
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto in = written_form(dir, fmt::format("writes{}.pdf", n++), form(c.change));
    Session session;
    auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(in));
    auto id = session.open("form", std::nullopt, bytes, std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    (void)session.take_js_output(*id);
    // A single fill sets off all three kinds of script. With "Lin" the exit script writes "exit
    // Lin" and the calculate gives "Lin!".
    auto filled = session.apply(
        *id, Edit{edits::FillField{
                 "who", folvex_forms::FieldValue{folvex_forms::FieldValue::Text{"Lin"}}}});
    ASSERT_TRUE(filled) << filled.error().message();
    const auto said = session.take_js_output(*id);
    EXPECT_TRUE(said.errors.empty()) << said.errors.front();
    const auto &record = session.documents.front();

    // The record's list, which the Fields panel and the page's live fields show.
    const auto listed = [&](std::string_view name) {
      // The list is reached through the record at each call, so the values come from the list as
      // it stands after the scripts and not from one kept from before the fill.
      for (const auto &f : *record.fields)
        if (f.full_name == name)
          return f.values.empty() ? std::string() : f.values.front();
      return std::string("(no field)");
    };
    EXPECT_EQ(listed("echo"), "changed");
    EXPECT_EQ(listed("left"), "exit Lin");
    EXPECT_EQ(listed("total"), "Lin!");
    // Counting by the start of the name takes in both `item` and the suffixed name of an added
    // row's field. The name is fetched by a function because the two lists call it differently,
    // `full_name` and `name`.
    const auto items = [](const auto &list, auto name_of) {
      return static_cast<std::size_t>(std::ranges::count_if(
          list, [&](const auto &f) { return std::string_view(name_of(f)).starts_with("item"); }));
    };
    EXPECT_EQ(items(*record.fields, [](const auto &f) { return f.full_name; }), c.items);
    EXPECT_EQ(items(record.info.fields, [](const auto &f) { return f.name; }), c.items);
    // The summary's values, and the pages the render pool draws, read by another program.
    for (const auto &summary : record.info.fields)
      if (summary.name == "echo")
        EXPECT_EQ(summary.value.value_or(""), "changed");
    // The counter has already moved on when the input was written, so the first case reads
    // writes0.pdf and leaves shown1.pdf and saved1.pdf.
    const auto shown = dir.path() / fmt::format("shown{}.pdf", n);
    folvex_testing::write_file(shown, std::vector<std::uint8_t>(record.display_bytes->begin(),
                                                                record.display_bytes->end()));
    // The bytes meant for display are drawn before anything is saved, so a value that reached the
    // lists but not the pages is noticed here.
    const auto text = run_tool({"mutool", "draw", "-F", "txt", "-o", "-", shown.string()}).output;
    for (const char *word : {"changed", "exit Lin", "Lin!"})
      EXPECT_NE(text.find(word), std::string::npos) << word << " not drawn in:\n" << text;

    // The saved datasets hold the same values.
    auto saved = session.save_bytes(*id);
    ASSERT_TRUE(saved) << saved.error().message();
    const auto out = dir.path() / fmt::format("saved{}.pdf", n);
    folvex_testing::write_file(out, std::vector<std::uint8_t>((*saved)->begin(), (*saved)->end()));
    // The values are looked for with their element tags, so each has to stand in its own node; the
    // bare word could also come from another field.
    const auto data = newest_datasets(out);
    for (const char *node :
         {"<echo>changed</echo>", "<left>exit Lin</left>", "<total>Lin!</total>"})
      EXPECT_NE(data.find(node), std::string::npos) << node << " not in:\n" << data;
  }
}
