// What a script run leaves in the document: document-level scripts that throw or are stored as
// UTF-16 text, writes to this.info carried as the run's undo step or refused, and the keystroke
// scripts of typing. Saved files are read back by qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folvex/engine/actions.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/organize/info.h"
#include "folvex/platform/json.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/testing.h"
#include "session_test_support.h"
#include "settled_session.h"

namespace folvex_engine_tests::script_writes {
namespace {

namespace fs = std::filesystem;
namespace edits = folvex_engine::edits;
using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_forms::FieldValue;

std::string read_file(const fs::path &path) {
  const std::vector<std::uint8_t> bytes = folvex_testing::read_file(path);
  return {bytes.begin(), bytes.end()};
}

fs::path saved(Session &session, DocId id, const fs::path &path) {
  const auto bytes = session.save_bytes(id);
  EXPECT_TRUE(bytes) << bytes.error().message();
  if (bytes)
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>((*bytes)->data()),
               static_cast<std::streamsize>((*bytes)->size()));
  return path;
}

std::string value_of(Session &session, DocId id, std::string_view name) {
  for (const auto &f : *session.find(id)->fields)
    if (f.full_name == name)
      return f.values.empty() ? std::string() : f.values.front();
  return "(no field)";
}

// The form's version check throws before every calculation, and the helper the calculation
// calls comes from a compressed UTF-16BE script stream: the calculation still runs, and the
// version check's error is told once, however often the document scripts run again.
TEST(SessionScriptWrites, ADocumentScriptThatThrowsStopsNoCalculation) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto made_path = dir / "made.pdf";
  const auto made = folvex_testing::run_tool(
      {"/usr/bin/python3", (fs::path(FOLVEX_ENGINE_TESTS_DIR) / "document_scripts_form.py").string(),
       made_path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  Session session;
  const DocId id = open_settled(session, read_file(made_path));
  ASSERT_TRUE(session.apply(id, edits::FillField{"a", {FieldValue::Text{"7"}}}));
  ASSERT_TRUE(session.apply(id, edits::FillField{"b", {FieldValue::Text{"3"}}}));
  EXPECT_EQ(value_of(session, id, "total"), "10");
  const auto errors = session.take_js_output(id).errors;
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_TRUE(errors[0].starts_with("TypeError: ")) << errors[0];
  // A console line runs the document scripts too, and does not tell their error again.
  const auto ran = session.run_javascript(id, "sum(1, 2)", std::nullopt);
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_EQ(ran->result, "3");
  EXPECT_TRUE(ran->doc_errors.empty());

  const auto json = folvex_testing::run_tool(
      {"qpdf", "--json=2", "--json-key=acroform", saved(session, id, dir / "filled.pdf").string()});
  ASSERT_EQ(json.exit_code, 0) << json.output;
  const auto parsed = folvex_platform::json::parse(json.output, 64);
  ASSERT_TRUE(parsed);
  const auto *rows = parsed->find("acroform") ? parsed->find("acroform")->find("fields") : nullptr;
  ASSERT_TRUE(rows && rows->array());
  std::map<std::string, std::string> by_name;
  for (const auto &row : *rows->array())
    if (row.find("fullname") && row.find("value") && row.find("value")->string())
      by_name[*row.find("fullname")->string()] = *row.find("value")->string();
  EXPECT_EQ(by_name["total"], "u:10");
}

// A form with the text field "u" and an information dictionary with a title.
std::string info_form() {
  return one_page_pdf("/AcroForm << /Fields [5 0 R] >>", "/Annots [5 0 R]",
                      {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (u) /Rect [72 600 200 620] "
                       "/P 3 0 R >>",
                       "<< /Title (Old title) /Subject (Old subject) >>"},
                      "/Info 6 0 R");
}

// Writes to this.info reach the information dictionary in the run's one undo step, beside its
// field writes; a key the engine cannot carry refuses the whole run, which then changes nothing.
TEST(SessionScriptWrites, InfoWritesAreOneUndoStepOrRefused) {
  struct Case {
    const char *script;
    std::optional<std::string> error;
    std::optional<std::string> title, subject, author;
    std::string u;
  };
  const Case cases[] = {
      {"this.info.Subject = 'x'; this.info.Subject", std::nullopt, "Old title", "x", std::nullopt, ""},
      {"info.title = 'New'; info.Author = 'Ada'; getField('u').value = 'v';", std::nullopt, "New",
       "Old subject", "Ada", "v"},
      {"delete this.info.subject;", std::nullopt, "Old title", std::nullopt, std::nullopt, ""},
      {"getField('u').value = 'v'; this.info.CreationDate = 'D:20200101';",
       "this.info.CreationDate can't be changed by a script", "Old title", "Old subject",
       std::nullopt, ""},
      {"this.info.Mine = 'm';", "this.info.Mine can't be changed by a script", "Old title",
       "Old subject", std::nullopt, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    Session session;
    const DocId id = open_settled(session, info_form());
    const auto ran = session.run_javascript(id, c.script, std::nullopt);
    ASSERT_TRUE(ran) << ran.error().message();
    EXPECT_EQ(ran->error, c.error);
    const auto &doc = session.find(id)->editor->doc;
    EXPECT_EQ(folvex_organize::info(doc, "Title"), c.title);
    EXPECT_EQ(folvex_organize::info(doc, "Subject"), c.subject);
    EXPECT_EQ(folvex_organize::info(doc, "Author"), c.author);
    EXPECT_EQ(value_of(session, id, "u"), c.u);
    if (c.error) {
      EXPECT_TRUE(session.find(id)->editor->undo.empty());
      EXPECT_FALSE(session.find(id)->unsaved);
      continue;
    }
    EXPECT_TRUE(session.find(id)->unsaved);
    ASSERT_EQ(session.find(id)->editor->undo.size(), 1u);
    EXPECT_EQ(session.undo(id), "Run JavaScript");
    EXPECT_EQ(folvex_organize::info(session.find(id)->editor->doc, "Subject"), "Old subject");
  }
}

// The saved file says what the run reported, to pdfinfo; the Action Wizard's step reports a
// refused write as its error.
TEST(SessionScriptWrites, InfoWritesAreWhatPdfinfoReadsAndWhatTheWizardStepReports) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  folvex_testing::TempDir dir;
  Session session;
  const DocId id = open_settled(session, info_form());
  std::vector<std::string> log;
  using folvex_engine::actions::Step;
  ASSERT_TRUE(folvex_engine::actions::apply_step(
      session, id, Step{Step::Kind::RunJavaScript, "this.info.Subject = \"x\""}, log));
  ASSERT_TRUE(folvex_engine::actions::apply_step(
      session, id, Step{Step::Kind::RunJavaScript, "this.info.ModDate = \"D:2020\""}, log));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Run a JavaScript",
                     "Run a JavaScript: this.info.ModDate can't be changed by a script"}));
  const auto info = folvex_testing::run_tool({"pdfinfo", saved(session, id, dir / "x.pdf").string()});
  ASSERT_EQ(info.exit_code, 0) << info.output;
  EXPECT_NE(info.output.find("Subject:         x\n"), std::string::npos) << info.output;
}

// Typing runs the field's keystroke script on each change before the value is committed: what
// it makes of event.change is typed instead, and event.rc false refuses the keystroke.
TEST(SessionScriptWrites, KeystrokeScriptsSeeAndChangeWhatIsTyped) {
  const auto form = [](std::string_view script) {
    return one_page_pdf("/AcroForm << /Fields [5 0 R 6 0 R] >>", "/Annots [5 0 R 6 0 R]",
                        {fmt::format("<< /Type /Annot /Subtype /Widget /FT /Tx /T (k) "
                                     "/Rect [72 600 200 620] /P 3 0 R /AA << /K << /S /JavaScript "
                                     "/JS ({}) >> >> >>",
                                     script),
                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (plain) "
                         "/Rect [72 500 200 520] /P 3 0 R >>"});
  };
  struct Case {
    const char *script;
    const char *change;
    Session::Keystroke typed;
  };
  const Case cases[] = {
      {"if \\(!event.willCommit\\) event.change = event.change.toUpperCase\\(\\);", "abc12",
       {true, "ABC12"}},
      {"event.rc = /^[0-9]*$/.test\\(event.change\\);", "x", {false, ""}},
      {"event.rc = /^[0-9]*$/.test\\(event.change\\);", "42", {true, "42"}},
      // What the script is told: the value before, the range replaced, not committing.
      {"event.change = [event.value, event.selStart, event.selEnd, event.willCommit].join\\(\\);",
       "z", {true, "ab,1,2,false"}},
      {"throw new Error\\('bad'\\);", "q", {true, "q"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    Session session;
    const DocId id = open_settled(session, form(c.script));
    const auto typed = session.keystroke(id, "k", "ab", c.change, 1, 2);
    EXPECT_EQ(typed.rc, c.typed.rc);
    EXPECT_EQ(typed.change, c.typed.change);
    // A field without a keystroke script takes what is typed as it is.
    EXPECT_EQ(session.keystroke(id, "plain", "ab", c.change, 1, 2).change, c.change);
    EXPECT_TRUE(session.find(id)->editor->undo.empty());
  }
}

// A native number format checks each key as it is typed, JavaScript on or off: a key that
// leaves no number being typed is refused, a digit or the decimal mark stands, a paste is one
// change, and what only deletes stands.
TEST(SessionScriptWrites, ANativeNumberFormatRefusesLettersAsTheyAreTyped) {
  const std::string number =
      "/AA << /K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> "
      "/F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> >>";
  const auto pdf = one_page_pdf("/AcroForm << /Fields [5 0 R] >>", "/Annots [5 0 R]",
                                {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (amount) "
                                 "/Rect [72 600 200 620] /P 3 0 R " + number + " >>"});
  struct Case {
    const char *value;
    const char *change;
    std::uint64_t start, end;
    bool rc;
  };
  const Case cases[] = {
      {"7.5", "x", 3, 3, false}, {"7.5", "9", 3, 3, true},   {"", "abc", 0, 0, false},
      {"", "12.5", 0, 0, true},  {"7.5", ".", 3, 3, false},  {"7.5", "", 2, 3, true},
      {"7x", "", 1, 2, true},    {"75", ".", 1, 1, true},    {"7\xf0\x9f\x98\x80", "1", 3, 3, false},
      {"12", "-", 0, 0, true},   {"12", "-", 2, 2, false},   {"1.5", "3", 0, 3, true},
  };
  for (const bool scripts : {true, false}) {
    Session session;
    session.javascript_off = !scripts;
    const DocId id = open_settled(session, pdf);
    for (const Case &c : cases) {
      SCOPED_TRACE(fmt::format("{} + {} at {}-{}, scripts {}", c.value, c.change, c.start, c.end,
                               scripts));
      const auto typed = session.keystroke(id, "amount", c.value, c.change, c.start, c.end);
      EXPECT_EQ(typed.rc, c.rc);
      EXPECT_EQ(typed.change, c.rc ? std::string(c.change) : std::string());
    }
  }
}

} // namespace
} // namespace folvex_engine_tests::script_writes
