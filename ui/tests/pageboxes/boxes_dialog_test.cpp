// The Set Page Boxes dialog: its page list and numbers, the margins it takes from the page (and
// from which document), and what OK writes, read back with pdfinfo.
#include <gtest/gtest.h>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/pageboxes/boxes_draft.h"
#include "../support/frame_test_dialogs.h"

namespace boxes_dialog_test {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
namespace pb = folvex_ui::pageboxes;

// Letter pages with the crop box given (the same on every page).
std::filesystem::path cropped_letter(const folvex_testing::TempDir& dir, std::string_view name,
                                     std::string_view crop, int pages) {
  // The objects are numbered by hand: 1 is the catalog, 2 the page tree, and page i (from zero) is
  // 3 + i. The Kids list must use the same numbers, so four pages give "3 0 R 4 0 R 5 0 R 6 0 R".
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i)
    objects.emplace_back(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [" +
                                    std::string(crop) + "] >>");
  const auto path = dir / name;
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

// pdfinfo's line for a box of a page: "CropBox: 36.00 36.00 576.00 720.00" squeezed.
std::string box_line(const std::filesystem::path& path, int page, std::string_view box) {
  // Giving the same first and last page limits the listing to that page, counted from 1 as pdfinfo
  // does.
  const auto run = folvex_testing::run_tool({"pdfinfo", "-box", "-f", std::to_string(page), "-l",
                                             std::to_string(page), path.string()});
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(std::string(box) + ":");
    if (at == std::string::npos) continue;
    // Reading starts after the name and its colon; taking the rest word by word drops the padding
    // between the columns.
    std::istringstream words(line.substr(at + box.size() + 1));
    std::string out, word;
    while (words >> word) out += (out.empty() ? "" : " ") + word;
    return out;
  }
  // A missing box returns the tool's whole output, so the failed comparison shows what pdfinfo did
  // say.
  return "(no " + std::string(box) + ")\n" + run.output;
}

TEST(BoxesDraft, PagesNumbersAndPreview) {
  pb::BoxesDraft d;
  // The ends come in the wrong order and are stored as 2 to 5. Ranges count pages from 1, while
  // pages() returns indexes from 0, hence 1 to 4.
  d.range = pb::BoxPages::range(5, 2);
  EXPECT_EQ(d.range, (pb::BoxPages{pb::BoxPages::Kind::Range, 2, 5}));
  EXPECT_EQ(d.pages(0, 10), (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_EQ(d.pages(0, 3), (std::vector<std::size_t>{1, 2})) << "cut at the page count";
  d.range = pb::BoxPages::range(7, 9);
  EXPECT_TRUE(d.pages(0, 5).empty()) << "a range beyond the end changes nothing";
  d.range = {pb::BoxPages::Kind::Current, 1, 1};
  EXPECT_EQ(d.pages(2, 10), (std::vector<std::size_t>{2}));
  // A current page past the end falls back to the last one, index 9 of 10; with no pages at all it
  // is index 0.
  EXPECT_EQ(d.pages(12, 10), (std::vector<std::size_t>{9}));
  EXPECT_EQ(d.pages(3, 0), (std::vector<std::size_t>{0}));
  // A default range means every page.
  d.range = {};
  EXPECT_EQ(d.pages(0, 3), (std::vector<std::size_t>{0, 1, 2}));

  EXPECT_DOUBLE_EQ(pb::shown_margin(12.345, 0), 12.345);
  // The second argument is the unit: 0 points, 1 inches, 2 millimetres. 12.345 / 72 * 25.4 =
  // 4.35504, which is rounded to three decimals.
  EXPECT_DOUBLE_EQ(pb::shown_margin(12.345, 2), 4.355);
  EXPECT_DOUBLE_EQ(pb::shown_margin(36, 1), 0.5);
  // The preview keeps the page's shape: 842 is scaled to 180, so the height is 595 * 180 / 842 =
  // 127.2.
  const auto wide = pb::preview_page_of({0, 0, 842, 595});
  EXPECT_FLOAT_EQ(wide.width, 180);
  EXPECT_NEAR(wide.height, 127.2, 0.01);
}

TEST(PageBoxesDialog, MarginsFromThePageAndOkWritesTheBox) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  DialogUi ui;
  ui.h.start();
  const auto path = cropped_letter(ui.dir, "crop.pdf", "36 36 576 756", 4);
  ui.h.open(path);
  // A reference, so the checks below see the draft as it stands after each opening and closing.
  auto& draft = ui.h.app.boxes_draft;
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::PageBoxes);
  ui.frames();
  // Margins are distances in from the media box: 612 - 576 = 36 on the right and 792 - 756 = 36 at
  // the top.
  EXPECT_EQ(draft.margins, (std::array<double, 4>{36, 36, 36, 36}));
  const auto* top = ui.find("Top", w::Role::TextInput);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->text, "0.500 in");
  // Top 1 in on every page.
  ui.set("Top", "1");
  // The field is in inches but the draft stays in points: 1 in is 72.
  EXPECT_DOUBLE_EQ(draft.margins[pb::Top], 72);
  ui.click("OK");
  EXPECT_FALSE(ui.h.app.dialog);
  // OK changes only the open document; pdfinfo reads the file, so the save has to come first. The
  // top edge is then 792 - 72 = 720.
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  EXPECT_EQ(box_line(path, 3, "CropBox"), "36.00 36.00 576.00 720.00");
  EXPECT_FALSE(draft.loaded_box) << "the next opening takes the margins from the page";

  // CropBox at zeros on the current page (3) removes it there alone; MediaBox at zeros stays.
  ui.h.app.active()->set_current_page(2);
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::PageBoxes);
  ui.frames();
  ui.click("Current page (3)", w::Role::CheckBox);
  ui.click("Set to zero");
  ui.click("OK");
  // The kind is changed while the dialog is closed, so the next opening loads that box's margins,
  // which are zero on all sides.
  ui.h.app.boxes_draft.kind = 0;
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::PageBoxes);
  ui.frames();
  EXPECT_EQ(draft.margins, (std::array<double, 4>{}));
  ui.click("OK");
  EXPECT_EQ(toast_text(ui.h.app).find("failed"), std::string::npos) << toast_text(ui.h.app);
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  // A page without a CropBox takes its MediaBox as the default, so the full page here shows that
  // the entry is gone. Page 2 still has its crop, so the edit reached no other page.
  EXPECT_EQ(box_line(path, 3, "CropBox"), "0.00 0.00 612.00 792.00");
  EXPECT_EQ(box_line(path, 2, "CropBox"), "36.00 36.00 576.00 720.00");
  EXPECT_EQ(box_line(path, 3, "MediaBox"), "0.00 0.00 612.00 792.00");
}

// Margins edited and cancelled on one document are not another document's margins.
TEST(PageBoxesDialog, AnotherDocumentShowsItsOwnMargins) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(cropped_letter(ui.dir, "a.pdf", "36 36 576 756", 1));
  ui.h.open(cropped_letter(ui.dir, "b.pdf", "18 18 594 774", 1));
  // Views stand in the order of opening: 0 is a.pdf, 1 is b.pdf.
  ui.h.app.active_view = 0;
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::PageBoxes);
  ui.frames();
  ui.h.app.boxes_draft.margins[pb::Top] = 100;
  ui.frames();
  ui.click("Cancel");
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::PageBoxes);
  ui.frames();
  EXPECT_DOUBLE_EQ(ui.h.app.boxes_draft.margins[pb::Top], 100) << "kept on the same document";
  ui.click("Cancel");
  ui.h.app.active_view = 1;
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::PageBoxes);
  ui.frames();
  // 612 - 594 and 792 - 774 are both 18. Both documents show their first page, so a draft that
  // remembered only the page and the box would still hold the 100 here.
  EXPECT_EQ(ui.h.app.boxes_draft.margins, (std::array<double, 4>{18, 18, 18, 18}));
}

}  // namespace boxes_dialog_test
