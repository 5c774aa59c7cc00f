// Action steps: the catalogue, the built-in actions, and each step's line in the run's log.
#include "folvex/engine/actions.h"

#include "../session_test_support.h"
#include "ocr_support.h"

namespace folvex_engine_ocr_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_engine::actions::Step;
using K = Step::Kind;

// Pins the ids as strings, since from_id finds a step by its id. Changing the order, renaming an
// id or adding a kind fails the first comparison, so such a change has to be made here as well.
TEST(ActionSteps, TheCatalogueOffersEveryKindInOrderAndReadsIdsExactly) {
  std::vector<std::string_view> ids;
  for (const auto &step : Step::all()) {
    ids.push_back(step.id());
    // Catalogue entries are bare kinds: even those that take a parameter, such as add_header, are
    // offered with an empty one.
    EXPECT_TRUE(step.parameter.empty());
  }
  EXPECT_EQ(ids, (std::vector<std::string_view>{
                     "recognize_text", "reduce_file_size", "remove_hidden_information", "sanitize",
                     "flatten_comments", "flatten_fields", "add_watermark", "add_header",
                     "add_footer", "set_title", "detect_form_fields", "run_javascript"}));
  // Each row is an id and parameter as given and the step they should make, where nullopt means
  // the id is refused. Matching is case-sensitive, so "ADD_HEADER" makes no step. A kind that
  // takes no parameter drops the one it is given: "sanitize" with "dropped" equals a Sanitize step
  // with an empty parameter.
  struct Case {
    const char *id;
    const char *parameter;
    std::optional<Step> step;
  } cases[] = {
      {"add_header", "Top", Step{K::AddHeader, "Top"}},
      {"ADD_HEADER", "Top", std::nullopt},
      {"sanitize", "dropped", Step{K::Sanitize, ""}},
      {"run_javascript", "app.alert(1)", Step{K::RunJavaScript, "app.alert(1)"}},
      {"set_title", "T", Step{K::SetTitle, "T"}},
      {"recognize_text", "x", Step{K::RecognizeText, ""}},
      {"unknown", "", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Step::from_id(c.id, c.parameter), c.step);
  }
}

// Checks names, descriptions, order and steps word for word. The order matters beyond this test:
// EachStepWritesItsLineAndARefusedEditDoesNotStopTheNext takes entry 0 as "Prepare for
// Distribution".
TEST(ActionSteps, TheFiveBuiltInActions) {
  const auto actions = folvex_engine::actions::builtin();
  struct Want {
    const char *name;
    const char *description;
    std::vector<std::pair<std::string_view, std::string>> steps;
  } want[] = {
      {"Prepare for Distribution",
       "Remove hidden information and flatten comments and form fields, so recipients see only "
       "the pages.",
       {{"remove_hidden_information", ""}, {"flatten_comments", ""}, {"flatten_fields", ""}}},
      {"Optimize Scanned Documents", "Make scans searchable, then make them smaller.",
       {{"recognize_text", ""}, {"reduce_file_size", ""}}},
      {"Add Page Numbers", "Number every page in the footer.", {{"add_footer", "Page <<1>> of <<n>>"}}},
      {"Mark as Confidential", "A diagonal CONFIDENTIAL watermark on every page.",
       {{"add_watermark", "CONFIDENTIAL"}}},
      {"Sanitize Documents",
       "Remove hidden information, metadata, scripts and embedded content, and rewrite the files.",
       {{"sanitize", ""}}},
  };
  // Must stop the test on a mismatch, because the loop indexes want with positions counted from
  // actions.
  ASSERT_EQ(actions.size(), std::size(want));
  for (std::size_t i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(actions[i].name, want[i].name);
    EXPECT_EQ(actions[i].description, want[i].description);
    EXPECT_TRUE(actions[i].built_in);
    // The steps are turned into pairs of id and parameter so that they compare directly with the
    // table, and a failure prints readable text.
    std::vector<std::pair<std::string_view, std::string>> steps;
    for (const auto &s : actions[i].steps) steps.emplace_back(s.id(), s.parameter);
    EXPECT_EQ(steps, want[i].steps);
    // A clone has to compare equal to the action it was made from, steps included.
    EXPECT_EQ(actions[i].clone(), actions[i]);
  }
}

// Runs each step on the document, the log's new line and whether the step failed.
struct Ran {
  // Filled by apply_step itself, which appends to it, so the lines of all the steps stand in the
  // order they ran.
  std::vector<std::string> log;
  // One entry for each step, in step order; nullopt where the step succeeded. A refusal that is
  // only logged also leaves nullopt here.
  std::vector<std::optional<std::string>> failures;
};
// Takes id by reference because a step can replace the document: apply_step then hands back a new
// id, and the steps after it, as well as the caller, must go on with that one. A failed step is
// recorded and the loop continues.
Ran run_steps(Session &session, DocId &id, const std::vector<Step> &steps) {
  Ran ran;
  for (const auto &step : steps) {
    const auto done = folvex_engine::actions::apply_step(session, id, step, ran.log);
    ran.failures.push_back(done ? std::nullopt : std::optional(done.error().message()));
    // Two separate questions: whether the step succeeded, and whether it gave a new document id. A
    // successful step without a new id leaves id as it was.
    if (done && *done)
      id = **done;
  }
  return ran;
}

TEST(ActionSteps, EachStepWritesItsLineAndARefusedEditDoesNotStopTheNext) {
  Session session;
  auto opened = session.open("t.pdf", std::nullopt,
                             folvex_engine_tests::buffer_of(folvex_engine_tests::text_pages_pdf(2)),
                             std::nullopt);
  // Has to stop here on failure, since the next line takes the id out of the result.
  ASSERT_TRUE(opened);
  DocId id = *opened;
  // The first step of "Prepare for Distribution" is refused on a document with nothing hidden;
  // the steps after it still run.
  auto steps = folvex_engine::actions::builtin()[0].steps;
  // Three steps from the built-in action and these six make nine, which is the number of log lines
  // expected below.
  steps.insert(steps.end(), {Step{K::SetTitle, "Report"},
                              Step{K::AddHeader, "Top"}, Step{K::AddFooter, "Page <<1>> of <<n>>"},
                              Step{K::AddWatermark, "CONFIDENTIAL"}, Step{K::RecognizeText},
                              Step{K::DetectFormFields}});
  const auto ran = run_steps(session, id, steps);
  ASSERT_EQ(ran.log.size(), 9u);
  EXPECT_TRUE(ran.log[0].starts_with("Remove hidden information: ")) << ran.log[0];
  // The line must be longer than its prefix: after the colon comes the reason for the refusal,
  // whose wording is left open here.
  EXPECT_GT(ran.log[0].size(), std::string_view("Remove hidden information: ").size());
  // Compares from the second line on, as the first was checked by prefix. Plain edits log only
  // their label, while recognition and field detection add a count, which is 0 for these pages.
  EXPECT_EQ(std::vector(ran.log.begin() + 1, ran.log.end()),
            (std::vector<std::string>{"Flatten comments", "Flatten form fields", "Set document title", "Add header", "Add footer", "Add watermark",
                                      "Recognize text: 0 words", "Detect form fields: 0"}));
  // The refused first step counts as no failure either; its reason is found only in the log.
  for (const auto &f : ran.failures) EXPECT_FALSE(f) << *f;
  // Looks the document up by the id that run_steps kept current, not by the one open gave.
  EXPECT_EQ(session.find(id)->info.title, "Report");

  // A script step fails, or logs, as the session's script runner answers.
  std::vector<std::string> js_log;
  const auto js = folvex_engine::actions::apply_step(session, id, Step{K::RunJavaScript, "1 + 1"}, js_log);
  // The same script run directly is the yardstick, so the test holds whether the runner answers
  // with a value or an error.
  const auto direct = session.run_javascript(id, "1 + 1", std::nullopt);
  ASSERT_EQ(js.has_value(), direct.has_value());
  if (!direct)
    EXPECT_EQ(js.error().message(), direct.error().message());
  else
    EXPECT_EQ(js_log, std::vector<std::string>{"Run a JavaScript"});

  // A step over a document the session does not have: an edit's refusal is logged, a
  // service's is the step's failure.
  std::vector<std::string> log;
  // The result is a success although no document 99 is open, because the refused edit goes into
  // the log.
  EXPECT_TRUE(folvex_engine::actions::apply_step(session, DocId{99}, Step{K::SetTitle, "x"}, log));
  EXPECT_EQ(log, std::vector<std::string>{"Set document title: no such document"});
  const auto service = folvex_engine::actions::apply_step(session, DocId{99}, Step{K::RecognizeText}, log);
  ASSERT_FALSE(service);
  EXPECT_EQ(service.error().message(), "no such document");
}

TEST(ActionSteps, ScansAreRecognisedWithTheirWordCount) {
  Session session;
  auto opened = session.open("scan.pdf", std::nullopt, file_buffer(scans() / "scan150.pdf"), std::nullopt);
  ASSERT_TRUE(opened);
  std::vector<std::string> log;
  ASSERT_TRUE(folvex_engine::actions::apply_step(session, *opened, Step{K::RecognizeText}, log));
  ASSERT_EQ(log.size(), 1u);
  // The step has already given the page a text layer, so the skip flag must be false here. With
  // true the page would come back with a note and no words, and the counts would differ.
  const auto words = session.recognize_text(*opened, {}, {"en", 300, false});
  ASSERT_TRUE(words);
  EXPECT_EQ(log[0], fmt::format("Recognize text: {} words", (*words)[0].words.size()));
}

// What the reopen hook puts in place of the optimised bytes.
std::string replacement_bytes;
// Being a plain function it can capture nothing, so it takes its bytes from replacement_bytes,
// which must be set before the step runs.
void replace_bytes(folvex_cos::bytes::SharedBuffer &bytes) {
  bytes = folvex_engine_tests::buffer_of(replacement_bytes);
}

// Covers both outcomes of ReduceFileSize. On success the document is reopened under a new id and
// the old id stops working; on failure the old id must stay valid.
TEST(ActionSteps, ReducingTheFileSizeReopensTheNewBytesAndKeepsTheDocumentWhenTheyFail) {
  Session session;
  const std::string pdf = folvex_engine_tests::text_pages_pdf(3);
  auto opened = session.open("big.pdf", std::nullopt, folvex_engine_tests::buffer_of(pdf), std::nullopt);
  ASSERT_TRUE(opened);
  std::vector<std::string> log;
  const auto done = folvex_engine::actions::apply_step(session, *opened, Step{K::ReduceFileSize}, log);
  ASSERT_TRUE(done) << done.error().message();
  // The inner optional must hold the new id, as the next line looks the document up with it.
  ASSERT_TRUE(*done);
  const auto *reopened = session.find(**done);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->name, "big.pdf");
  EXPECT_FALSE(session.find(*opened));
  // The first number is the size of the bytes that were opened, the second that of the bytes the
  // reopened document now holds.
  EXPECT_EQ(log, std::vector<std::string>{
                     fmt::format("Reduce file size: {} → {} bytes", pdf.size(), reopened->bytes->size())});
  EXPECT_EQ(reopened->info.pages.size(), 3u);

  // New bytes that do not open: the step fails and the document stays open as it was.
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir tmp;
  folvex_testing::write_file(tmp / "plain.pdf", pdf);
  // The user password is not empty, so the file cannot be opened without one. That gives the
  // second case a well-formed PDF that still fails to open.
  ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--encrypt", "user", "owner", "256", "--",
                                      (tmp / "plain.pdf").string(), (tmp / "locked.pdf").string()})
                .exit_code,
            0);
  const auto locked = folvex_testing::read_file(tmp / "locked.pdf");
  struct Case {
    std::string bytes;
    std::string message;  // how the message starts
  } cases[] = {
      {"not a PDF any more",
       "the edited document could not be reopened: the file is not a readable PDF: "},
      {std::string(locked.begin(), locked.end()),
       "the edited document could not be reopened: the document is protected by a password"},
  };
  // Works on the id from the successful run, since the one first opened is no longer in the
  // session.
  const DocId kept = **done;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    replacement_bytes = c.bytes;
    folvex_engine::actions::set_reopen_hook_for_testing(replace_bytes);
    const auto failed = folvex_engine::actions::apply_step(session, kept, Step{K::ReduceFileSize}, log);
    // Cleared before any assertion, because a failing ASSERT leaves the test at once and the hook
    // would then stay set for later tests.
    folvex_engine::actions::set_reopen_hook_for_testing(nullptr);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, folvex_engine::EditError::Kind::ReopenFailed);
    EXPECT_TRUE(failed.error().message().starts_with(c.message)) << failed.error().message();
    ASSERT_TRUE(session.find(kept));
    // Exactly one document: the failed reopening neither removed the old one nor left a second
    // behind.
    EXPECT_EQ(session.documents.size(), 1u);
  }
}

TEST(ActionSteps, AFlatFormsFieldsAreDetectedAndCounted) {
  ASSERT_TRUE(folvex_testing::require_tool("gs"));
  folvex_testing::TempDir tmp;
  const auto made = folvex_testing::run_tool(
      {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
       "-sOutputFile=" + (tmp / "form.pdf").string(), (fs::path(FOLVEX_ENGINE_TESTS_DIR) / "flat_form.ps").string()});
  ASSERT_EQ(made.exit_code, 0);
  Session session;
  auto opened = session.open("form.pdf", std::nullopt, file_buffer(tmp / "form.pdf"), std::nullopt);
  ASSERT_TRUE(opened);
  // Counted before the step runs, so that the number comes from the untouched document.
  const std::size_t proposals = session.detect_fields(*opened, {}).size();
  // With no proposals the comparisons below would hold for a step that detects nothing.
  ASSERT_GT(proposals, 0u);
  std::vector<std::string> log;
  ASSERT_TRUE(folvex_engine::actions::apply_step(session, *opened, Step{K::DetectFormFields}, log));
  EXPECT_EQ(log, std::vector<std::string>{fmt::format("Detect form fields: {}", proposals)});
  // Shows that the step adds the fields to the document, one for each proposal, besides logging
  // their number.
  EXPECT_EQ(session.find(*opened)->fields->size(), proposals);
}

}  // namespace
}  // namespace folvex_engine_ocr_tests
