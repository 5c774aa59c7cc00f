// The page dialogs on the hub without a window: the split counts and the plan Split hands on,
// the number-pages preview and labels, the replace pages limits, the extract count and the
// rotate choices, each checked on the saved file with qpdf or pdfinfo.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "dialogs/page_bodies.h"
#include "../support/frame_test_dialogs.h"

namespace page_dialogs_test {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
namespace dialogs = folvex_ui::dialogs;

// Writes a PDF of equal 612 by 792 pages for the dialog tests below, ten unless told otherwise.
// They open it in the harness, set the dialog's draft or its widgets, run frames so that the
// dialog takes the values in, and then check the labels, the draft or the saved file.
std::filesystem::path ten_pages(const folvex_testing::TempDir& dir, std::string_view name,
                                std::size_t pages = 10) {
  return pages_file(dir, name, std::vector<std::pair<double, double>>(pages, {612, 792}));
}

TEST(SplitDialog, FileCounts) {
  const struct {
    std::size_t pages, every;
    std::vector<std::size_t> points;
    std::size_t files;
  } cases[] = {
      {10, 3, {}, 4}, {1, 1, {}, 1}, {10, 0, {0, 3}, 2}, {0, 1, {}, 0}, {10, 0, {}, 1},
  };
  // 10 pages by 3 make 3 + 3 + 3 + 1, so 4 files. With every at 0 the points decide: a cut before
  // index 0 adds nothing and one before index 3 gives 2 files. No pages give no file, and no cuts
  // give one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    EXPECT_EQ(dialogs::split_files(c.pages, c.every, c.points), c.files);
  }
  EXPECT_EQ(dialogs::split_count_text(1, 1), "Creates 1 file from 1 pages.");
  EXPECT_EQ(dialogs::split_count_text(4, 10), "Creates 4 files from 10 pages.");
}

TEST(SplitDialog, ThePlanFollowsTheChoices) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(ten_pages(ui.dir, "ten.pdf"));
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::Split);
  ui.frames();
  EXPECT_TRUE(ui.shown("Creates 10 files from 10 pages.")) << "one page a file at first";
  ui.set("Pages per file", "3");
  EXPECT_TRUE(ui.shown("Creates 4 files from 10 pages."));
  const auto* before = ui.find("Before each selected page (select pages in Organize)",
                               w::Role::CheckBox);
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->states.disabled) << "nothing selected";
  // Selected pages count from 0, so this is page 1. A cut before it would leave nothing in front,
  // as with point 0 in the counts above.
  ui.h.app.active()->selected_pages = {0};
  ui.frames();
  EXPECT_TRUE(ui.find("Before each selected page (select pages in Organize)", w::Role::CheckBox)
                  ->states.disabled)
      << "the first page alone makes no cut";
  ui.click("File size", w::Role::CheckBox);
  ui.set("At most", "0.05");
  // With a size limit the text names no number of files, unlike the page counts before.
  EXPECT_TRUE(ui.shown("Each file holds as many of the 10 pages as fit."));
  // Compared exactly: the typed number reaches the split settings unscaled.
  EXPECT_EQ(ui.h.app.split.size_limit, 0.05);
  EXPECT_FALSE(ui.find("Split", w::Role::Button)->states.disabled);
}

TEST(NumberPagesDialog, PreviewAndLabelsFromThirdPage) {
  // Pages 3 to 10 are 8 pages, so labels from 1 end at A-8. Below, pages 5 and 6 numbered from 4
  // end at v, and style 5 shows the prefix without a number.
  EXPECT_EQ(dialogs::number_preview("A-", 0, 1, 3, 10), "A-1, A-2 \u2026 A-8");
  EXPECT_EQ(dialogs::number_preview("", 2, 4, 5, 6), "iv, v \u2026 v");
  EXPECT_EQ(dialogs::number_preview("x", 5, 1, 2, 2), "x");
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  DialogUi ui;
  ui.h.start();
  const auto path = ten_pages(ui.dir, "labels.pdf");
  ui.h.open(path);
  // A reference to the draft the dialog itself works on, so the limited value can be read back
  // through d after the frames.
  auto& d = ui.h.app.drafts.number_pages;
  d.first = 3;
  d.last = 40;  // beyond the document: limited to its 10 pages
  d.prefix = "A-";
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::NumberPages);
  ui.frames();
  EXPECT_EQ(d.last, 10u);
  EXPECT_TRUE(ui.shown("Labels: A-1, A-2 \u2026 A-8. Later pages keep their labels."));
  ui.click("OK");
  // OK changes the open document; it has to be saved before qpdf can see the labels in the file.
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  const auto json = folvex_testing::run_tool(
      {"qpdf", "--json=2", "--json-key=pagelabels", path.string()});
  // White space is stripped so that the searches don't depend on how qpdf lays out its JSON.
  const auto squeezed = [&] {
    std::string s;
    for (const char c : json.output)
      if (!std::isspace(static_cast<unsigned char>(c))) s += c;
    return s;
  }();
  // Label ranges start at a page index counted from 0, so page 3 is index 2. "u:" is how qpdf
  // marks a text string, and /D is the decimal style.
  EXPECT_NE(squeezed.find("\"index\":2,\"label\":{\"/P\":\"u:A-\",\"/S\":\"/D\","), std::string::npos)
      << json.output;
  EXPECT_NE(squeezed.find("\"index\":0,"), std::string::npos) << "pages 1-2 keep their own";
}

TEST(ReplaceDialog, TheSourceMustHoldTheRange) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(ten_pages(ui.dir, "target.pdf"));
  // Indices 2, 3 and 4 are pages 3 to 5, the same range the draft gives below counting from 1.
  ui.h.app.active()->selected_pages = {2, 3, 4};
  ui.h.app.active()->selection_shown();
  // Reads the file into a shared buffer, so the second call can write source.pdf anew with another
  // page count.
  const auto bytes_of = [&](std::size_t pages) {
    const auto path = ten_pages(ui.dir, "source.pdf", pages);
    const auto data = folvex_testing::read_file(path);
    return std::make_shared<const folvex_cos::bytes::Buffer>(data.begin(), data.end());
  };
  ui.h.app.drafts = {};
  ui.h.app.start_replace("two.pdf", bytes_of(2));
  ASSERT_TRUE(ui.h.app.replace_draft) << toast_text(ui.h.app);
  // Pages 3 to 5 need three source pages, and this source has two.
  ui.h.app.replace_draft->first_target = 3;
  ui.h.app.replace_draft->last_target = 5;
  ui.frames();
  EXPECT_TRUE(ui.shown("The replacement file doesn't have that many pages."));
  EXPECT_TRUE(ui.find("OK", w::Role::Button)->states.disabled);
  ui.click("Cancel");
  ui.h.app.start_replace("seven.pdf", bytes_of(7));
  ui.h.app.replace_draft->first_target = 3;
  ui.h.app.replace_draft->last_target = 5;
  ui.h.app.replace_draft->first_source = 9;
  ui.frames();
  // Three pages must fit into seven, so the last possible start is 7 - 3 + 1 = 5. The 9 is pulled
  // back to it, and the source range runs from 5 to 7.
  EXPECT_EQ(ui.h.app.replace_draft->first_source, 5u) << "the start ranges over 1 to 5";
  EXPECT_TRUE(ui.shown("to 7"));
  EXPECT_FALSE(ui.find("OK", w::Role::Button)->states.disabled);
}

TEST(RotateDialog, OddPagesOfARangeTurnBack) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  DialogUi ui;
  ui.h.start();
  const auto path = ten_pages(ui.dir, "turn.pdf");
  ui.h.open(path);
  ui.h.app.executor = nullptr;  // the command itself, not the harness's record of it
  ui.h.app.execute("page.rotate_dialog");
  ui.frames();
  ASSERT_EQ(ui.h.app.dialog, Dialog::plain(Dialog::Kind::RotatePages));
  // The first click opens the list of choices; its items exist as menu items after that.
  ui.click("Direction:");
  ui.click("Counterclockwise 90 degrees", w::Role::MenuItem);
  ui.click("From", w::Role::CheckBox);
  ui.set("From page", "2");
  ui.set("To page", "4");
  ui.click("Rotate:");
  ui.click("Odd Pages Only", w::Role::MenuItem);
  ui.click("OK");
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  const auto info = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "5", path.string()});
  for (int page = 1; page <= 5; ++page) {
    // pdfinfo pads the page number to four places, so the search text is built with the same
    // width.
    const std::string line = fmt::format("Page {:>4} rot:", page);
    const auto at = info.output.find(line);
    ASSERT_NE(at, std::string::npos) << info.output;
    const int rot = std::stoi(info.output.substr(at + line.size()));
    // Of pages 2 to 4 only page 3 is odd. PDF rotation counts clockwise, so a quarter turn back
    // from 0 is stored as 270; pages 1 and 5 show that the range holds, 2 and 4 that the odd
    // choice does.
    EXPECT_EQ(rot, page == 3 ? 270 : 0) << page;
  }
}

TEST(ExtractDialog, CountsTheSelection) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(ten_pages(ui.dir, "pick.pdf"));
  ui.h.app.open_extract_dialog();
  ui.frames();
  // Nothing has been selected yet, and the dialog still counts one page.
  EXPECT_TRUE(ui.shown("1 page selected."));
  // The suggested name is that of the file without its extension.
  EXPECT_EQ(ui.h.app.extract.name, "pick");
  ui.h.app.active()->organize = true;
  // Changed while the dialog is open: the count follows the selection at the next frames.
  ui.h.app.active()->selected_pages = {1, 4, 8};
  ui.frames();
  EXPECT_TRUE(ui.shown("3 pages selected."));
}

TEST(DuplicateFieldDialog, OkHandsTheEditOnAndEndsTheRequest) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(ten_pages(ui.dir, "form.pdf", 6));
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::DuplicateField);
  ui.frames();
  EXPECT_FALSE(ui.h.app.dialog) << "no field asked for: closed at once";
  // The draft starts with all pages chosen, so the page boxes stay disabled until From is clicked.
  ui.h.app.drafts.duplicate_field = folvex_ui::DuplicateFieldDraft{"Name", true, 1, 6};
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::DuplicateField);
  ui.frames();
  EXPECT_TRUE(ui.shown("Duplicate \"Name\" onto:"));
  EXPECT_TRUE(ui.find("From page", w::Role::TextInput)->states.disabled);
  ui.click("From", w::Role::CheckBox);
  ui.set("From page", "4");
  ui.set("To page", "2");
  // Unlike the number-pages draft, which is limited to the document, a reversed range stays as
  // typed; the message and the disabled OK hold it back.
  EXPECT_EQ(ui.h.app.drafts.duplicate_field->last, 2u) << "kept as typed, never bent";
  EXPECT_TRUE(ui.shown("Page 4 comes after page 2"));
  EXPECT_TRUE(ui.find("OK", w::Role::Button)->states.disabled);
  // 4 to 6 is in order again, so OK can be clicked.
  ui.set("To page", "6");
  ui.click("OK");
  EXPECT_FALSE(ui.h.app.dialog);
  EXPECT_FALSE(ui.h.app.drafts.duplicate_field);
  // The edit reached the engine, which finds no such field in this fieldless document.
  EXPECT_EQ(toast_text(ui.h.app), "Duplicate field failed: there is no field named \"Name\"");
}

}  // namespace page_dialogs_test
