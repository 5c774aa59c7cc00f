// The page marks dialog drawn by the hub without a window: its states for each kind, OK and the
// engine's answer, and choosing the source file with dialogs answered by hand (a second one
// refused, a pipe for an answer, an answer after the dialog closed).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "folvex/ui/canvas/doc_view.h"
#include "../support/frame_test_dialogs.h"
#include "../support/picker_test_support.h"

namespace marks_dialog_test {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
using folvex_ui::MarksKind;
namespace mu = folvex_ui::marks_ui;

std::filesystem::path letter_pages(const folvex_testing::TempDir& dir, int pages) {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                              std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i)
    objects.emplace_back(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  const auto path = dir / "ten.pdf";
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

struct MarksUi : DialogUi {
  MarksUi() {
    h.start();
    h.open(letter_pages(dir, 10));
  }
  void open(MarksKind kind) {
    h.app.dialog = Dialog::marks_of(kind);
    frames();
  }
  mu::MarksDraft& draft() { return h.app.drafts.marks; }
  bool ok_enabled() const {
    const auto* ok = find("OK", w::Role::Button);
    return ok && !ok->states.disabled;
  }
  std::string field(std::string_view label) const {
    const auto* f = find(label, w::Role::TextInput);
    return f ? f->text : "(no " + std::string(label) + ")";
  }
};

TEST(MarksDialog, AWatermarkOfBlanksWaitsAndEvenPagesReachFive) {
  MarksUi ui;
  ui.open(MarksKind::Watermark);
  EXPECT_TRUE(ui.shown("Add Watermark"));
  EXPECT_EQ(ui.field("Size"), "72") << "the stored 0 shows as 72";
  EXPECT_EQ(ui.draft().watermark.size, 72);
  EXPECT_TRUE(ui.shown("Applies to 10 pages"));
  EXPECT_TRUE(ui.shown("Preview: page 1 of 10"));
  EXPECT_FALSE(ui.shown("Replaces the existing one on those pages."));
  ui.set("Text", "   ");
  EXPECT_FALSE(ui.ok_enabled());
  EXPECT_TRUE(ui.shown("CONFIDENTIAL")) << "the preview's text";
  ui.set("Text", "DRAFT");
  EXPECT_TRUE(ui.ok_enabled());
  ui.click("Subset");
  ui.click("Even pages only", w::Role::MenuItem);
  EXPECT_TRUE(ui.shown("Applies to 5 pages"));
  // A range that reaches no page: none counted and OK waits.
  ui.click("Pages from", w::Role::CheckBox);
  // 1 to 1 is the unset range: the next frame shows the last page again.
  ui.set("First page", "1");
  ui.set("Last page", "1");
  EXPECT_EQ(ui.field("Last page"), "10");
  ui.set("First page", "4");
  ui.set("Last page", "4");
  ui.click("Subset");
  ui.click("Odd pages only", w::Role::MenuItem);
  EXPECT_TRUE(ui.shown("Applies to 0 pages"));
  EXPECT_FALSE(ui.ok_enabled());
  ui.click("All pages", w::Role::CheckBox);
  ui.click("Subset");
  ui.click("Even pages only", w::Role::MenuItem);
  ui.click("OK");
  EXPECT_FALSE(ui.h.app.dialog);
  // The engine added it (the document's record lists a watermark now), and the settings are
  // kept for the next opening.
  EXPECT_EQ(toast_text(ui.h.app), "Added the watermark to 5 pages");
  EXPECT_EQ(ui.h.app.session.find(ui.h.app.views.at(0).doc)->marks,
            std::vector<folvex_edit::MarkKind>{folvex_edit::MarkKind::Watermark});
  EXPECT_EQ(ui.draft().watermark.text, "DRAFT");
  ui.draft().update = true;
  ui.open(MarksKind::Watermark);
  EXPECT_TRUE(ui.shown("Update Watermark"));
  EXPECT_TRUE(ui.shown("Replaces the existing one on those pages."));
  EXPECT_EQ(ui.field("Text"), "DRAFT");
}

TEST(MarksDialog, TheHeaderAndFooterTakeTokensIntoTheFocusedBox) {
  MarksUi ui;
  ui.open(MarksKind::HeaderFooter);
  EXPECT_TRUE(ui.shown("Add Header and Footer"));
  EXPECT_FALSE(ui.ok_enabled());
  ui.click("Insert Page Number");
  EXPECT_EQ((*folvex_edit::slots(ui.draft().hf)[1]), "<<1>>");
  EXPECT_TRUE(ui.ok_enabled());
  // Focusing the left footer sends the date there, after its text.
  ui.set("Left Footer Text", "Printed ");
  const auto* box = ui.find("Left Footer Text", w::Role::TextInput);
  ASSERT_TRUE(box);
  ui.h.gui.inject(w::InputEvent::access(box->id, w::AccessAction::Focus));
  ui.frames();
  EXPECT_EQ(ui.draft().focus, 3u);
  ui.click("Date format");
  ui.click("yyyy-mm-dd", w::Role::MenuItem);
  ui.click("Insert Date");
  EXPECT_EQ((*folvex_edit::slots(ui.draft().hf)[3]), "Printed <<yyyy-mm-dd>>");
  EXPECT_EQ(ui.find("Date format", w::Role::Button)->text, "yyyy-mm-dd");
  // Margins are typed in inches and kept in points.
  ui.set("Top", "0.5");
  EXPECT_DOUBLE_EQ(ui.draft().hf.margin_top, 36);
  ui.click("OK");
  EXPECT_EQ(toast_text(ui.h.app), "Added the header and footer to 10 pages");
  EXPECT_EQ(ui.h.app.session.find(ui.h.app.views.at(0).doc)->marks,
            std::vector<folvex_edit::MarkKind>{folvex_edit::MarkKind::HeaderFooter});
}

TEST(MarksDialog, TheBackgroundFileRowsFollowTheChoice) {
  MarksUi ui;
  ui.open(MarksKind::Background);
  EXPECT_TRUE(ui.shown("Add Background"));
  EXPECT_TRUE(ui.ok_enabled()) << "a colour always applies";
  ui.click("File", w::Role::CheckBox);
  EXPECT_TRUE(ui.shown("No file chosen"));
  EXPECT_FALSE(ui.ok_enabled());
  EXPECT_FALSE(ui.find("Page number", w::Role::TextInput));
  ui.draft().file = mu::SourceFile{
      "mark.pdf", std::make_shared<const folvex_cos::bytes::Buffer>(
                      folvex_cos::bytes::Buffer{'%', 'P', 'D', 'F', '-', '1'})};
  ui.frames();
  EXPECT_TRUE(ui.shown("mark.pdf"));
  EXPECT_TRUE(ui.find("Page number", w::Role::TextInput));
  EXPECT_TRUE(ui.ok_enabled());
  // The watermark shares the file and the choice.
  ui.click("Cancel");
  ui.open(MarksKind::Watermark);
  EXPECT_TRUE(ui.shown("mark.pdf"));
}

TEST(MarksDialog, TheSourceFileIsOneDialogAtATimeAndBelongsToItsOpening) {
  MarksUi ui;
  auto hand = hand_dialogs(ui.h.app);
  ui.open(MarksKind::Background);
  ui.click("File", w::Role::CheckBox);
  ui.click("Browse…");
  ASSERT_TRUE(hand->wait_asked(1));
  // A second Browse while the first dialog is open.
  ui.click("Browse…");
  EXPECT_EQ(toast_text(ui.h.app), "Another file dialog is still open. Finish with it first.");
  // A pipe as the answer: nothing is read, and the frames go on.
  const auto pipe = ui.dir / "pipe.pdf";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  hand->answer_paths({pipe});
  ASSERT_TRUE(settle(ui.h.app));
  ui.frames();
  EXPECT_TRUE(ui.shown("No file chosen"));
  // A PDF for an answer shows its page field.
  const auto pdf = ui.dir / "mark.pdf";
  folvex_testing::write_file(pdf, std::string("%PDF-1.7\n"));
  ui.click("Browse…");
  ASSERT_TRUE(hand->wait_asked(2));
  hand->answer_paths({pdf});
  ASSERT_TRUE(settle(ui.h.app));
  ui.frames();
  EXPECT_TRUE(ui.shown("mark.pdf"));
  EXPECT_TRUE(ui.find("Page number", w::Role::TextInput));
  // Closed before the answer came: the answer changes nothing.
  ui.click("Browse…");
  ASSERT_TRUE(hand->wait_asked(3));
  ui.click("Cancel");
  const auto png = ui.dir / "mark.png";
  folvex_testing::write_file(png, std::string("\x89PNG\r\n\x1a\n"));
  hand->answer_paths({png});
  ASSERT_TRUE(settle(ui.h.app));
  ui.frames();
  ASSERT_TRUE(ui.draft().file);
  EXPECT_EQ(ui.draft().file->name, "mark.pdf");
}

}  // namespace marks_dialog_test
