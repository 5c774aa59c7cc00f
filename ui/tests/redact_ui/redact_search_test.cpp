// Find and redact on real page text: which hits a phrase, a list and a pattern give, one mark
// per hit in one undo step, the dialog's counts, and a refused edit that marks nothing. Files are
// made by reportlab; what is left after applying is read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "folvex/engine/session.h"
#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "../support/frame_test_dialogs.h"

namespace redact_search_test {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
using Mode = folvex_ui::RedactSearchDraft::Mode;

// One page a list of lines at 72 pt from the left, 30 pt apart, from the top.
std::filesystem::path text_pages(const folvex_testing::TempDir& dir, std::string_view name,
                                 const std::string& pages_literal, int rotate = 0) {
  const auto path = dir / name;
  const std::string script = R"(import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
for lines in )" + pages_literal + R"(:
    c.setFont("Helvetica", 20)
    for i, line in enumerate(lines):
        c.drawString(72, 700 - 30 * i, line)
    c.setPageRotation()" + std::to_string(rotate) + R"()
    c.showPage()
c.save()
)";
  const auto run = folvex_testing::run_tool({"/usr/bin/python3", "-c", script, path.string()}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return path;
}

const folvex_engine::Document& record_of(DialogUi& ui) {
  return *ui.h.app.session.find(ui.h.app.active()->doc);
}

// The number of values in each QuadPoints entry of the saved file, in object order.
std::vector<std::size_t> quad_values(const std::filesystem::path& path) {
  const std::string json = folvex_testing::run_tool({"qpdf", "--json=2", path.string()}).output;
  std::vector<std::size_t> out;
  const std::regex entry(R"re("/QuadPoints": \[([^\]]*)\])re");
  for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it) {
    const std::string values = (*it)[1];
    out.push_back(static_cast<std::size_t>(std::count(values.begin(), values.end(), ',')) + 1);
  }
  return out;
}

void require_tools() {
  for (const char* tool : {"/usr/bin/python3", "pdftotext", "qpdf"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
}

TEST(RedactSearch, PhrasesAnyCaseInsideWordsAndSpacesAsTyped) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(text_pages(ui.dir, "words.pdf",
                       R"([["Public TopSecret Secret SECRETS end"], ["nothing here"],
                           ["a secret again"]])"));
  auto& d = ui.h.app.drafts.redact_search;
  const struct {
    const char* what;
    Mode mode;
    std::string text, list;
    std::size_t marks;
  } cases[] = {
      {"lower case finds every case, inside words too", Mode::Text, "secret", "", 4},
      {"spaces at both ends only between spaces", Mode::Text, " Secret ", "", 2},
      {"blank text searches nothing", Mode::Text, "   ", "", 0},
      {"a line twice is searched once; the longer entry and its part both mark", Mode::WordList,
       "", "a secret\nsecret\nsecret\n", 5},
      {"an empty list searches nothing", Mode::WordList, "", "\n \n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d.mode = c.mode;
    d.text = c.text;
    d.word_list = c.list;
    EXPECT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), c.marks);
  }
}

TEST(RedactSearch, OneUndoStepAcrossPagesAndTheWordIsGoneOnceApplied) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  const auto path = text_pages(ui.dir, "three.pdf",
                               R"([["Alpha Zebra one"], ["Beta two"], ["Gamma Zebra three"]])");
  ui.h.open(path);
  ui.h.app.execute("redact.search");
  ui.frames();
  ui.set("Text to find", "zebra");
  ui.click("Mark all");
  ASSERT_TRUE(ui.h.app.dialog) << "the dialog stays open";
  EXPECT_TRUE(ui.shown("2 match(es) marked for redaction."));
  const auto& record = record_of(ui);
  EXPECT_EQ(record.redaction_marks(), 2u);
  ASSERT_EQ(record.editor->undo.size(), 1u);
  EXPECT_EQ(record.editor->undo.back().label, "Mark for redaction");
  ui.click("Cancel");
  EXPECT_FALSE(ui.h.app.dialog);
  ui.h.app.execute("redact.apply");
  ui.frames();
  ui.click("Apply");
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  expect_clean(path);
  const std::string text = folvex_testing::run_tool({"pdftotext", path.string(), "-"}).output;
  EXPECT_EQ(text.find("Zebra"), std::string::npos) << text;
  EXPECT_NE(text.find("Alpha"), std::string::npos) << text;
  EXPECT_NE(text.find("Gamma"), std::string::npos) << text;
}

TEST(RedactSearch, APhoneNumberOverTwoLinesIsOneMarkWithTwoQuadrilaterals) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(text_pages(ui.dir, "phone.pdf", R"x([["Call us at (555)", "123-4567 today"]])x"));
  auto& d = ui.h.app.drafts.redact_search;
  d.mode = Mode::Patterns;
  d.pattern = 0;
  ASSERT_EQ(folvex_ui::redact_ui::redact_search(ui.h.app), 1u);
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  EXPECT_EQ(quad_values(ui.dir / "phone.pdf"), std::vector<std::size_t>{16}) << "two quadrilaterals";
}

TEST(RedactSearch, WordListCountsInTheDialog) {
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(copy_of_minimal(ui.dir, "one.pdf"));
  ui.h.app.execute("redact.search");
  ui.frames();
  ui.click("Multiple words or phrases", w::Role::CheckBox);
  ui.set("One word or phrase per line", "same\nsame\n");
  EXPECT_TRUE(ui.shown("1 word(s) or phrase(s)"));
  std::string many;
  for (int i = 0; i < 1200; ++i) many += "entry " + std::to_string(i) + "\n";
  ui.set("One word or phrase per line", many);
  EXPECT_TRUE(ui.shown("1000 word(s) or phrase(s)"));
}

TEST(RedactSearch, ARefusedEditMarksNothingAndSaysNoMatches) {
  require_tools();
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  const auto plain = text_pages(ui.dir, "plain.pdf", R"([["Zebra crossing"]])");
  const auto locked = ui.dir / "locked.pdf";
  const auto run = folvex_testing::run_tool({"qpdf", "--encrypt", "", "owner", "256",
                                             "--modify=none", "--annotate=n", "--", plain.string(),
                                             locked.string()},
                                            true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ui.h.open(locked);
  // The command itself is refused on such a file; a dialog left open meets the engine's refusal.
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::RedactSearch);
  ui.frames();
  ui.set("Text to find", "zebra");
  ui.click("Mark all");
  EXPECT_TRUE(ui.shown("No matches."));
  EXPECT_TRUE(toast_text(ui.h.app).starts_with("Mark for redaction failed: ")) << toast_text(ui.h.app);
  EXPECT_EQ(record_of(ui).redaction_marks(), 0u);
}

}  // namespace redact_search_test
