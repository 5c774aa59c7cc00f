// The PDF/A dialog over the application state: what it declares, the report lines it lists
// against the checker's own reading of the same file, the level that discards a report, the
// reopening that clears it, and the conversion's undo step and toasts.
#include <gtest/gtest.h>

#include "folvex/engine/session.h"
#include "folvex/preflight/verify.h"
#include "folvex/testing/documents.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/standards_ui/pdfa.h"
#include "../support/frame_test_dialogs.h"

namespace pdfa_dialog_test {

using namespace folvex_ui_tests;
namespace su = folvex_ui::standards_ui;
using folvex_preflight::Issue;

// The checker's issues for a file, read on its own from the bytes on disk.
std::vector<Issue> checked(const std::filesystem::path& path, bool pdfa3) {
  const auto bytes = folvex_testing::read_file(path);
  auto shared = std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end());
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      shared, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? folvex_preflight::verify(*doc, pdfa3).issues : std::vector<Issue>{};
}

// The labels of the report box, in order: every label after the level row's choice list up to
// the button row.
std::vector<std::string> box_labels(const DialogUi& ui) {
  std::vector<std::string> out;
  bool inside = false;
  for (const auto& node : ui.nodes) {
    if (node.role == w::Role::Button && node.label == "Conformance level:") inside = true;
    else if (node.role == w::Role::Button && node.label == "Save as PDF/A") break;
    else if (inside && node.role == w::Role::Label) out.push_back(node.label);
  }
  return out;
}

// A page of text in the faces named (none embedded), and a square comment without an
// appearance on it when `square` is set.
std::filesystem::path fonts_file(const folvex_testing::TempDir& dir, std::string_view name,
                                 const std::vector<std::string>& faces, bool square) {
  std::string fonts, content = "BT ";
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(5 + i);
    fonts += "/F" + std::to_string(i) + " " + std::to_string(number) + " 0 R ";
    content += "/F" + std::to_string(i) + " 12 Tf 72 " + std::to_string(700 - 20 * i) +
               " Td (Text) Tj ";
    objects.emplace_back(number, "<< /Type /Font /Subtype /Type1 /BaseFont /" + faces[i] + " >>");
  }
  content += "ET";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.emplace_back(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                          "<< /Font << " + fonts + ">> >> /Contents 4 0 R" +
                              (square ? " /Annots [20 0 R]" : "") + " >>");
  objects.emplace_back(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                              content + "\nendstream");
  if (square)
    objects.emplace_back(20, "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /F 4 >>");
  const auto path = dir / name;
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

// Through the command itself, not the harness's recording of command ids.
void open_dialog(DialogUi& ui) {
  ui.h.app.executor = nullptr;
  ASSERT_TRUE(ui.h.app.execute("standards.pdfa")) << toast_text(ui.h.app);
  ui.frames();
}

void choose_level(DialogUi& ui, std::string_view level) {
  ui.click("Conformance level:");
  ui.click(level, w::Role::MenuItem);
}

TEST(PdfaLines, MessageWithAndWithoutPageAndTheUnfixableMark) {
  struct Case {
    Issue issue;
    std::string message, clause;
  };
  const Case cases[] = {
      {{std::nullopt, "The document is encrypted", "6.1.3", true}, "The document is encrypted",
       "ISO 19005 6.1.3"},
      {{0, "A Square annotation has no appearance stream", "6.3.3", false},
       "A Square annotation has no appearance stream (page 1)",
       "ISO 19005 6.3.3  · not fixable here"},
      {{11, "Page 12 has additional actions", "6.5.2", true},
       "Page 12 has additional actions (page 12)", "ISO 19005 6.5.2"},
      {{std::nullopt, "The font Helvetica isn't embedded", "6.2.11.4", false},
       "The font Helvetica isn't embedded", "ISO 19005 6.2.11.4  · not fixable here"},
  };
  for (const auto& c : cases) {
    const su::IssueLines lines = su::issue_lines(c.issue);
    EXPECT_EQ(lines.message, c.message);
    EXPECT_EQ(lines.clause, c.clause);
  }
  folvex_preflight::Declared declared;
  EXPECT_EQ(su::declared_conformance(declared), "none");
  declared.pdfa = {2, "B"};
  EXPECT_EQ(su::declared_conformance(declared), "PDF/A-2b");
  declared.pdfa = {3, "U"};
  EXPECT_EQ(su::declared_conformance(declared), "PDF/A-3u");
}

TEST(PdfaDialog, VerifyListsTheCheckersIssuesAndTheLevelDecidesWhetherTheyStay) {
  DialogUi ui;
  ui.h.start();
  const auto path = fonts_file(ui.dir, "square.pdf", {"Helvetica"}, true);
  ui.h.open(path);
  open_dialog(ui);
  EXPECT_TRUE(ui.shown("Declared conformance: none"));
  for (const auto& node : ui.nodes)
    EXPECT_FALSE(node.label.starts_with("Output intent")) << node.label;
  EXPECT_EQ(box_labels(ui), std::vector<std::string>{"Verify to see what the document needs."});

  ui.click("Verify");
  const auto issues = checked(path, false);
  ASSERT_FALSE(issues.empty());
  std::vector<std::string> expected;
  for (const auto& issue : issues) {
    const auto lines = su::issue_lines(issue);
    expected.push_back(lines.message);
    expected.push_back(lines.clause);
  }
  EXPECT_EQ(box_labels(ui), expected);
  // What the file has, as an outside reader would find it.
  EXPECT_TRUE(ui.shown("The document has no XMP metadata"));
  EXPECT_TRUE(ui.shown("ISO 19005 6.6.2.1"));
  EXPECT_TRUE(ui.shown("The font Helvetica isn't embedded"));
  EXPECT_TRUE(ui.shown("ISO 19005 6.2.11.4  · not fixable here"));
  EXPECT_TRUE(ui.shown("A Square annotation has no appearance stream (page 1)"));

  // The level already chosen keeps the report; the other one discards it.
  choose_level(ui, "PDF/A-2b");
  EXPECT_TRUE(ui.h.app.pdfa.report);
  EXPECT_EQ(box_labels(ui), expected);
  choose_level(ui, "PDF/A-3b");
  EXPECT_EQ(ui.h.app.pdfa.level, 1);
  EXPECT_FALSE(ui.h.app.pdfa.report);
  EXPECT_EQ(box_labels(ui), std::vector<std::string>{"Verify to see what the document needs."});

  // Closing keeps the report; opening again clears it and keeps the level.
  ui.click("Verify");
  ASSERT_TRUE(ui.h.app.pdfa.report);
  EXPECT_EQ(*ui.h.app.pdfa.report, checked(path, true));
  ui.click("Close");
  EXPECT_FALSE(ui.h.app.dialog);
  EXPECT_TRUE(ui.h.app.pdfa.report);
  open_dialog(ui);
  EXPECT_FALSE(ui.h.app.pdfa.report);
  EXPECT_EQ(ui.h.app.pdfa.level, 1);
  const auto* level = ui.find("Conformance level:", w::Role::Button);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->text, "PDF/A-3b");
  EXPECT_TRUE(ui.shown("Verify to see what the document needs."));
}

TEST(PdfaDialog, ConversionIsOneUndoStepAndItsToastCountsTheRowsItLists) {
  struct Case {
    std::vector<std::string> faces;
    bool square;
    std::size_t remaining;  // besides the missing identification
    std::string toast;      // whose number is every row listed, the identification's included
  };
  const Case cases[] = {
      {{}, false, 0, "The document now conforms to PDF/A-2b; save it to keep the changes"},
      {{"Helvetica"}, false, 1,
       "Fixed what could be fixed; 2 problems remain, so the file does not claim PDF/A-2b"},
      {{"Helvetica", "Times-Roman"}, true, 3,
       "Fixed what could be fixed; 4 problems remain, so the file does not claim PDF/A-2b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    DialogUi ui;
    ui.h.start();
    ui.h.open(fonts_file(ui.dir, "in.pdf", c.faces, c.square));
    open_dialog(ui);
    ui.click("Save as PDF/A");
    EXPECT_EQ(toast_text(ui.h.app), c.toast);
    ASSERT_TRUE(ui.h.app.pdfa.report);
    const auto& report = *ui.h.app.pdfa.report;
    // A file that still has problems doesn't claim the level, and its check says so first.
    EXPECT_EQ(report.size(), c.remaining == 0 ? 0 : c.remaining + 1);
    if (!report.empty())
      EXPECT_EQ(report.front().message, "The metadata doesn't identify the file as PDF/A-2b");
    for (const auto& issue : report) EXPECT_FALSE(issue.fixable) << issue.message;
    if (c.remaining == 0)
      EXPECT_TRUE(ui.shown("No problems found: the document conforms to PDF/A-2b."));
    else
      EXPECT_TRUE(ui.shown("ISO 19005 6.6.4  · not fixable here"));
    const auto* record = ui.h.app.session.find(ui.h.app.active()->doc);
    ASSERT_TRUE(record && record->editor);
    ASSERT_EQ(record->editor->undo.size(), 1u);
    EXPECT_EQ(record->editor->undo.back().label, "Save as PDF/A-2b");
    EXPECT_TRUE(ui.shown(c.remaining == 0 ? "Declared conformance: PDF/A-2b"
                                          : "Declared conformance: none"));
    EXPECT_TRUE(ui.shown("Output intent: sRGB IEC61966-2.1"));
    EXPECT_TRUE(ui.h.app.dialog) << "the dialog stays open on the new report";
  }
}

// An intent without an identifier is shown by its Info text, and one with neither by a name of
// its own rather than nothing.
TEST(PdfaDialog, AnOutputIntentWithoutIdentifierShowsItsInfoOrNoName) {
  DialogUi ui;
  ui.h.start();
  const auto path = ui.dir / "intents.pdf";
  folvex_testing::write_file(
      path, folvex_testing::pdf_with_objects(
                {{1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /S /GTS_PDFA1 "
                     "/OutputConditionIdentifier () /Info (Press RGB) >> << /S /GTS_PDFA1 >>] >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}}));
  ui.h.open(path);
  open_dialog(ui);
  EXPECT_TRUE(ui.shown("Output intent: Press RGB, (no name)"));
}

TEST(PdfaDialog, ARefusedConversionLeavesTheDocumentAndTheReport) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  DialogUi ui;
  ui.h.start();
  const auto plain = copy_of_minimal(ui.dir, "plain.pdf");
  const auto locked = ui.dir / "locked.pdf";
  const auto run = folvex_testing::run_tool({"qpdf", "--encrypt", "view", "master", "256",
                                             "--print=none", "--extract=n", "--", plain.string(),
                                             locked.string()},
                                            true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ui.h.app.open_path(locked);
  ASSERT_TRUE(ui.h.app.password_prompt);
  ui.h.app.submit_password("view");
  ASSERT_TRUE(ui.h.app.active()) << toast_text(ui.h.app);
  open_dialog(ui);
  ui.click("Verify");
  ASSERT_TRUE(ui.h.app.pdfa.report);
  const auto before = *ui.h.app.pdfa.report;
  const auto labels = box_labels(ui);
  ui.click("Save as PDF/A");
  EXPECT_EQ(toast_text(ui.h.app),
            "Save as PDF/A-2b failed: the document's security settings don't allow changing "
            "security; open it with the owner password to make this change");
  EXPECT_EQ(ui.h.app.pdfa.report, before);
  EXPECT_EQ(box_labels(ui), labels);
  const auto* record = ui.h.app.session.find(ui.h.app.active()->doc);
  ASSERT_TRUE(record && record->editor);
  EXPECT_TRUE(record->editor->undo.empty());
}

// A document the object layer holds no editable state for was never checked: the box must not
// say that it conforms.
TEST(PdfaDialog, ADocumentWithoutItsEditableStateIsNotReportedAsConforming) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(copy_of_minimal(ui.dir, "minimal.pdf"));
  auto* record = ui.h.app.session.find(ui.h.app.active()->doc);
  ASSERT_TRUE(record);
  record->editor.reset();
  open_dialog(ui);
  EXPECT_TRUE(ui.shown("Declared conformance: none"));
  ui.click("Verify");
  EXPECT_FALSE(ui.h.app.pdfa.report);
  EXPECT_EQ(box_labels(ui),
            std::vector<std::string>{"This document can't be checked: it isn't open for editing."});
  // Without any document Verify changes nothing.
  ui.h.app.pdfa.report = std::vector<Issue>{};
  ui.h.app.active_view = ui.h.app.views.size();
  ui.h.app.pdfa_verify();
  EXPECT_EQ(ui.h.app.pdfa.report, std::vector<Issue>{});
}

}  // namespace pdfa_dialog_test
