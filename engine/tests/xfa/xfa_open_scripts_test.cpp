// An XFA form's opening scripts when the form needs no layout (a laid-out form saved and opened
// again): at the first page they are the opening's pending work on a thread of their own, and
// what they leave is what a whole opening gives; a script that runs too long turns the form's
// scripts off for the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folvex/engine/session.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/forms/read.h"
#include "folvex/testing/testing.h"
#include "runner_forms.h"

namespace {

using folvex_engine::Edit;
using folvex_engine::Session;
namespace edits = folvex_engine::edits;

std::mutex steps_lock;
std::condition_variable steps_moved;
bool steps_entered = false;
bool steps_released = false;

// Holds the opening's XFA steps at their start until the test lets them go.
void hold_the_steps(folvex_engine::OpenStep step) {
  if (step != folvex_engine::OpenStep::XfaLayout)
    return;
  std::unique_lock guard(steps_lock);
  steps_entered = true;
  steps_moved.notify_all();
  steps_moved.wait(guard, [] { return steps_released; });
}

std::string value_of(const folvex_engine::Document &record, std::string_view name) {
  for (const auto &field : folvex_forms::fields_with_adopted(record.editor->doc).fields)
    if (field.name == name)
      return field.values.empty() ? std::string() : field.values.front();
  return "(no field)";
}

// The click form with an "initialize" script on its name field, laid out once and saved: a form
// that opens without a layout.
folvex_cos::bytes::SharedBuffer laid_out_form(const folvex_testing::TempDir &dir,
                                              std::string_view name, std::string_view initialize) {
  std::string form = runner_forms::click_form("application/x-javascript",
                                              "form1.who.rawValue = \"Grace\";");
  const std::string who = "<field name=\"who\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/>";
  const auto at = form.find(who);
  if (at == std::string::npos)
    return nullptr;
  form.insert(at + who.size(), runner_forms::js_event("initialize", initialize));
  const auto pdf = runner_forms::written_form(dir, std::string(name) + ".pdf", form);
  Session session;
  session.javascript_off = true; // laid out as the file says, its scripts not run
  auto id = session.open(std::string(name), std::nullopt,
                         std::make_shared<const folvex_cos::bytes::Buffer>(
                             folvex_testing::read_file(pdf)),
                         std::nullopt);
  if (!id || !session.find(*id)->xfa_report)
    return nullptr;
  auto saved = session.save_full_bytes(*id);
  return saved ? *saved : nullptr;
}

// A regular expression that backtracks to its step limit, again and again: each round is long,
// so the script runs out of time well before its loop limit and is abandoned.
constexpr const char *endless =
    "var s = \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!\"; "
    "for (;;) { try { /(a+)+$/.test(s); } catch (e) {} }";

TEST(XfaOpenScripts, AtTheFirstPageTheScriptsOfALaidOutFormArePendingWork) {
  struct Case {
    const char *name;
    const char *initialize;
    std::vector<std::string> errors; // what the opening's scripts said
    std::string who;                 // the name field once opened
    bool click_runs;
  };
  const Case cases[] = {
      {"an initialize that runs too long",
       endless,
       {"form1[0].who[0] (initialize): the script ran longer than 1.0 s and was abandoned",
        folvex_engine::xfa::too_long_line},
       "Ada",
       false},
      {"an initialize that sets a value", "form1.who.rawValue = \"init\";", {}, "init", true},
  };
  folvex_testing::TempDir dir;
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = laid_out_form(dir, fmt::format("form{}", n++), c.initialize);
    ASSERT_TRUE(bytes) << "the form is laid out and saved";

    // A whole opening waits for the scripts.
    Session whole;
    const auto whole_id = whole.open("form.pdf", std::nullopt, bytes, std::nullopt);
    ASSERT_TRUE(whole_id) << whole_id.error().message();
    const auto *expected = whole.find(*whole_id);
    ASSERT_TRUE(expected->xfa_report) << "the layout found in the file";
    EXPECT_FALSE(expected->pending_summary);
    EXPECT_EQ(whole.take_js_output(*whole_id).errors, c.errors);

    {
      std::lock_guard guard(steps_lock);
      steps_entered = false;
      steps_released = false;
    }
    folvex_engine::set_open_hook_for_testing(hold_the_steps);
    Session staged;
    const auto id = staged.open_first_page("form.pdf", std::nullopt, bytes, std::nullopt);
    if (!id) {
      folvex_engine::set_open_hook_for_testing(nullptr);
      FAIL() << id.error().message();
    }
    const auto *record = staged.find(*id);
    ASSERT_TRUE(record);
    if (!record->pending_summary) {
      folvex_engine::set_open_hook_for_testing(nullptr);
      FAIL() << "the scripts ran inside the opening";
    }
    // The opening returned while the scripts have not even begun.
    {
      std::unique_lock guard(steps_lock);
      steps_moved.wait(guard, [] { return steps_entered; });
    }
    const auto names = folvex_testing::thread_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "folvex-xfa-open"), names.end())
        << ::testing::PrintToString(names);
    EXPECT_FALSE(staged.take_summaries()) << "nothing may arrive while the scripts are held";
    EXPECT_TRUE(staged.take_js_output(*id).errors.empty());
    EXPECT_EQ(value_of(*record, "who"), "Ada") << "the form as read is shown meanwhile";
    EXPECT_TRUE(record->xfa_report) << "with the layout found in the file";
    {
      std::lock_guard guard(steps_lock);
      steps_released = true;
    }
    steps_moved.notify_all();
    staged.settle(*id);
    folvex_engine::set_open_hook_for_testing(nullptr);

    EXPECT_FALSE(record->pending_summary);
    EXPECT_EQ(staged.take_js_output(*id).errors, c.errors);
    EXPECT_EQ(record->info.notes, expected->info.notes);
    EXPECT_EQ(record->warnings, expected->warnings);
    ASSERT_TRUE(record->xfa_report);
    EXPECT_EQ(record->xfa_report->fields, expected->xfa_report->fields);
    EXPECT_EQ(value_of(*record, "who"), c.who);
    EXPECT_EQ(value_of(*expected, "who"), c.who);
    EXPECT_EQ(record->fields->size(), expected->fields->size());

    // A click afterwards: the form's scripts are off after one ran too long.
    auto clicked = staged.apply(*id, Edit{edits::RunFormScript{"form1[0].add[0]", "click"}});
    if (c.click_runs) {
      ASSERT_TRUE(clicked) << clicked.error().message();
      EXPECT_EQ(value_of(*record, "who"), "Grace");
    } else {
      ASSERT_FALSE(clicked);
      EXPECT_EQ(clicked.error().message(),
                "this is not a laid-out XFA form, or JavaScript is off");
      EXPECT_EQ(value_of(*record, "who"), c.who);
      const auto button = staged.run_javascript(*id, "", "add");
      if (button) {
        EXPECT_TRUE(button->alerts.empty());
        EXPECT_EQ(value_of(*record, "who"), c.who) << "a click runs nothing";
      }
    }
  }
}

void crash_the_pass(std::string_view) { throw std::runtime_error("index 7 out of range"); }

// A crash of the form's scripts is caught and said, on opening and after a fill; the form and
// the fill stay.
TEST(XfaOpenScripts, ACrashOfThePassIsSaid) {
  folvex_testing::TempDir dir;
  const auto bytes = laid_out_form(dir, "crash", "form1.who.rawValue = \"init\";");
  ASSERT_TRUE(bytes);
  folvex_engine::xfa::set_pass_hook_for_testing(crash_the_pass);
  Session session;
  const auto id = session.open("crash.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(session.take_js_output(*id).errors,
            std::vector<std::string>{"The form's scripts could not run: its scripts failed "
                                     "unexpectedly (index 7 out of range)"});
  const auto *record = session.find(*id);
  EXPECT_EQ(value_of(*record, "who"), "Ada") << "nothing the scripts did was kept";
  auto filled = session.apply(
      *id, Edit{edits::FillField{"item", folvex_forms::FieldValue{
                                             folvex_forms::FieldValue::Text{"second"}}}});
  folvex_engine::xfa::set_pass_hook_for_testing(nullptr);
  ASSERT_TRUE(filled) << filled.error().message();
  EXPECT_EQ(value_of(*record, "item"), "second");
  const auto said = session.take_js_output(*id);
  EXPECT_NE(std::ranges::find(said.errors,
                              "the form's scripts failed unexpectedly (index 7 out of range)"),
            said.errors.end())
      << fmt::format("{}", fmt::join(said.errors, " | "));
}

// A crash of the pending steps of a form that needs no layout keeps the form as it was read and
// says that its scripts could not run.
TEST(XfaOpenScripts, ACrashOfThePendingStepsKeepsTheFormAsRead) {
  folvex_testing::TempDir dir;
  const auto bytes = laid_out_form(dir, "steps", "form1.who.rawValue = \"init\";");
  ASSERT_TRUE(bytes);
  folvex_engine::set_open_hook_for_testing([](folvex_engine::OpenStep step) {
    if (step == folvex_engine::OpenStep::XfaLayout)
      throw std::runtime_error("index 3 out of range");
  });
  Session staged;
  const auto id = staged.open_first_page("steps.pdf", std::nullopt, bytes, std::nullopt);
  if (id)
    staged.settle(*id);
  folvex_engine::set_open_hook_for_testing(nullptr);
  ASSERT_TRUE(id) << id.error().message();
  const auto *record = staged.find(*id);
  EXPECT_EQ(record->bytes, bytes);
  EXPECT_EQ(value_of(*record, "who"), "Ada");
  EXPECT_EQ(staged.take_js_output(*id).errors,
            std::vector<std::string>{"The form's scripts could not run: its scripts failed "
                                     "unexpectedly (index 3 out of range)"});
  for (const auto &note : record->info.notes)
    EXPECT_EQ(note.find("could not be laid out"), std::string::npos) << note;
  EXPECT_TRUE(record->fields && !record->fields->empty()) << "its fields are listed";
}

// A form whose large default value stands under 50 x 50 instances, small on disk as its template
// is compressed: the scripts' tree stops at its bound of text and the opening says the form is too
// large for them, instead of copying the value 2,500 times.
TEST(XfaOpenScripts, AFormTooLargeForTheScriptTreeIsSaid) {
  const std::string value(1000000, 'x');
  const std::string form =
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\">" +
      runner_forms::js_event("initialize", "1;") +
      "<subform name=\"outer\"><occur initial=\"50\" max=\"-1\"/><subform name=\"row\">"
      "<occur initial=\"50\" max=\"-1\"/><field name=\"v\"><value><text>" +
      value + "</text></value></field></subform></subform></subform></template></xdp:xdp>";
  folvex_testing::TempDir dir;
  const auto pdf = runner_forms::written_form(dir, "large.pdf", form, false, true);
  EXPECT_LT(std::filesystem::file_size(pdf), 100000u);
  Session session;
  const auto id = session.open("large.pdf", std::nullopt,
                               std::make_shared<const folvex_cos::bytes::Buffer>(
                                   folvex_testing::read_file(pdf)),
                               std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  ASSERT_TRUE(session.find(*id)->info.xfa.has_value());
  const auto errors = session.take_js_output(*id).errors;
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "The form has more than 200000 objects or 20000 scripted events; its "
                       "scripts see only the first ones");
  // A slow build (a thread sanitizer, a busy machine) may also spend the pass's shared time on
  // so large a form; that is said after it, and nothing else is.
  for (std::size_t i = 1; i < errors.size(); ++i)
    EXPECT_TRUE(errors[i].starts_with("The form's scripts were stopped: ")) << errors[i];
}

void crash_the_write(std::string_view step) {
  if (step == "apply")
    throw std::runtime_error("index 5 out of range");
}

// Scripts that changed the form on opening, whose changes cannot be written: the form stays as it
// was read, and the opening says why.
TEST(XfaOpenScripts, ChangesThatCannotBeWrittenLeaveTheFormAsRead) {
  folvex_testing::TempDir dir;
  const auto bytes = laid_out_form(dir, "apply", "form1.who.rawValue = \"init\";");
  ASSERT_TRUE(bytes);
  folvex_engine::xfa::set_pass_hook_for_testing(crash_the_write);
  Session session;
  const auto id = session.open("apply.pdf", std::nullopt, bytes, std::nullopt);
  folvex_engine::xfa::set_pass_hook_for_testing(nullptr);
  ASSERT_TRUE(id) << id.error().message();
  const auto *record = session.find(*id);
  EXPECT_EQ(record->bytes, bytes);
  EXPECT_EQ(value_of(*record, "who"), "Ada");
  EXPECT_EQ(session.take_js_output(*id).errors,
            std::vector<std::string>{"The form's scripts could not be applied: writing their "
                                     "changes failed unexpectedly (index 5 out of range)"});
  for (const auto &note : record->info.notes)
    EXPECT_EQ(note.find("changed it on opening"), std::string::npos) << note;
}

} // namespace
