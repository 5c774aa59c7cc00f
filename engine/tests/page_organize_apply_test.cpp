// Page deletion, page labels, bookmarks, page boxes and the initial view applied through the
// session to corpus files and saved: qpdf finds the saves sound, pdfinfo and pdftotext see the
// pages, qpdf's JSON report shows the change, and undoing gives back the file as opened.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/session.h"
#include "folvex/organize/view_types.h"
#include "folvex/platform/json.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;
namespace json = folvex_platform::json;

// The page number counts from 1, as pdftotext does. Text without a line break is returned whole,
// because substr accepts npos as a length.
std::string first_line(const std::string &path, int page) {
  const auto p = std::to_string(page);
  const auto text = folvex_testing::run_tool({"pdftotext", "-f", p, "-l", p, path, "-"}).output;
  return text.substr(0, text.find('\n'));
}

// The entry of an object in the file's last classic cross-reference table, as written.
std::string last_xref_entry(const std::vector<std::uint8_t> &bytes, std::uint32_t num) {
  const std::string text(bytes.begin(), bytes.end());
  // The leading newline keeps "startxref" from matching, and searching from the end finds the
  // table of the latest appended update.
  std::size_t at = text.rfind("\nxref");
  if (at == std::string::npos)
    return {};
  // Skipping five characters passes "\nxref"; the getline below then takes the rest of that line.
  std::istringstream lines(text.substr(at + 5));
  std::string line;
  std::getline(lines, line);
  std::uint32_t first = 0, count = 0;
  // Each subsection starts with its first object number and entry count, so "4 1" covers object 4
  // alone. The loop ends at the word "trailer", which doesn't parse as a number.
  while (lines >> first >> count) {
    // The extraction stops before the line break, which has to be consumed here or it would be
    // read as the first entry.
    std::getline(lines, line);
    // The returned entry is cut to 18 characters: ten digits, a space, five digits, a space and
    // the letter f or n. That leaves out the line ending, which may differ between writers.
    for (std::uint32_t i = 0; i < count && std::getline(lines, line); ++i)
      if (first + i == num)
        return line.substr(0, 18);
  }
  return {};
}

TEST(PageOrganizeApply, DeletingAPageCleansUpItsLinks) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  Session session;
  const auto input = corpus_file("qpdf/link-annots.pdf");
  const DocId id = open_bytes(session, input);
  // The index is zero-based, so {1} deletes the second page and pages 1, 3 and 4 remain.
  ASSERT_TRUE(session.apply(id, DeletePages{{1}}));
  const auto saved = save_checked(session, id);
  EXPECT_EQ(pdfinfo_field(**session.save_bytes(id), "Pages"), "3");
  EXPECT_EQ(first_line(saved->path, 1), "Page 1");
  EXPECT_EQ(first_line(saved->path, 2), "Page 3");
  EXPECT_EQ(first_line(saved->path, 3), "Page 4");

  // The deleted page was 4 0 R: its number is free with generation 1 in the appended update,
  // and no link of a kept page leads to it any more.
  EXPECT_EQ(last_xref_entry(folvex_testing::read_file(saved->path), 4), "0000000000 00001 f");
  // qpdf's "qpdf" key holds two elements: a header, then the map of objects keyed like "obj:4 0
  // R".
  const json::Value objects = qpdf_key(saved->path, "qpdf");
  ASSERT_TRUE(objects.array() && objects.array()->size() == 2);
  const json::Value &all = (*objects.array())[1];
  const json::Value pages = qpdf_key(saved->path, "pages");
  ASSERT_TRUE(pages.array());
  std::size_t links = 0, targets = 0;
  for (const auto &page : *pages.array()) {
    const std::string reference = string_at(page.find("object"));
    EXPECT_NE(reference, "4 0 R");
    // The lookup expects each kept page to hold its /Annots array directly, with the annotations
    // in it given as references.
    const json::Value *annots = all.find("obj:" + reference)->find("value")->find("/Annots");
    for (const auto &annot : *annots->array()) {
      const json::Value *value = all.find("obj:" + string_at(&annot))->find("value");
      ++links;
      // A link without /Dest still counts as a link, so the totals below show that the annotations
      // stay while three of the twelve have no target.
      if (const json::Value *dest = value->find("/Dest")) {
        ++targets;
        EXPECT_NE(string_at(&(*dest->array())[0]), "4 0 R") << string_at(&annot);
      }
    }
  }
  EXPECT_EQ(links, 12u);
  EXPECT_EQ(targets, 9u) << "the links that led to the deleted page lost their target";

  expect_undo_restores(session, id, input, 1);
}

TEST(PageOrganizeApply, DeletingPagesWithBookmarksAndRefusals) {
  Session session;
  const auto input = corpus_file("qpdf/hybrid-xref.pdf");
  const DocId id = open_bytes(session, input);
  // The file has 30 pages, indexes 0 to 29. Index 30 is the first one out of range, and the
  // message names it counting from 1.
  const auto refused = session.apply(id, DeletePages{{30}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "page 31 does not exist");
  ASSERT_TRUE(session.apply(id, DeletePages{{5, 11, 12}}));
  const auto saved = save_checked(session, id);
  EXPECT_EQ(pdfinfo_field(**session.save_bytes(id), "Pages"), "27");
  // Each page's text carries its original zero-based index, so the list gives the expected order
  // after the deletion: new page 6 reads "Potato 6" and new page 11 reads "Potato 13".
  std::vector<int> kept;
  for (int page = 0; page < 30; ++page)
    if (page != 5 && page != 11 && page != 12)
      kept.push_back(page);
  for (std::size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(first_line(saved->path, static_cast<int>(i + 1)), fmt::format("Potato {}", kept[i]));
  // The bookmarks stay; those that led to a deleted page have no page, the others keep theirs.
  const json::Value outlines = qpdf_key(saved->path, "outlines");
  ASSERT_TRUE(outlines.array());
  ASSERT_FALSE(outlines.array()->empty());
  const json::Value &first = (*outlines.array())[0];
  EXPECT_TRUE(first.find("dest")->is_null()) << "its target was the sixth page";
  expect_undo_restores(session, id, input, 1);
}

TEST(PageOrganizeApply, NumberingPagesWritesLabelsQpdfReads) {
  Session session;
  const auto input = corpus_file("qpdf/link-annots.pdf");
  const DocId id = open_bytes(session, input);
  NumberPages edit;
  // Zero-based and inclusive: the second and third pages are numbered i and ii.
  edit.first_page = 1;
  edit.last_page = 2;
  edit.style = 2; // lower roman
  edit.first_number = 1;
  ASSERT_TRUE(session.apply(id, edit));
  const auto saved = save_checked(session, id);
  const json::Value labels = qpdf_key(saved->path, "pagelabels");
  ASSERT_TRUE(labels.array());
  // Three ranges are needed: the page before the edit, the roman pages from index 1, and the page
  // after them. Without the last one the fourth page would carry on as iii; its /St of 4 keeps its
  // old number.
  ASSERT_EQ(labels.array()->size(), 3u);
  EXPECT_EQ((*labels.array())[1].find("index")->number(), 1);
  EXPECT_EQ(string_at((*labels.array())[1].find("label")->find("/S")), "/r");
  EXPECT_EQ((*labels.array())[2].find("label")->find("/St")->number(), 4);

  // The refused style must not add an undo step, which is why one undo is still enough at the end.
  edit.style = 9;
  const auto unknown = session.apply(id, edit);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, EditError::Kind::Organize);
  expect_undo_restores(session, id, input, 1);
}

TEST(PageOrganizeApply, BookmarkEditsReadBackInQpdf) {
  Session session;
  const auto input = corpus_file("qpdf/hybrid-xref.pdf");
  const DocId id = open_bytes(session, input);
  // Only top-level bookmarks are collected, so the sizes compared later leave out nested ones.
  const auto top_titles = [&](const std::string &path) {
    std::vector<std::string> out;
    const json::Value outlines = qpdf_key(path, "outlines");
    for (const auto &item : *outlines.array())
      out.push_back(string_at(item.find("title")));
    return out;
  };
  const auto before = save_checked(session, id);
  const auto titles = top_titles(before->path);
  ASSERT_GE(titles.size(), 2u);

  // The empty path means the top level, 0 is the position there and 2 the zero-based target page.
  // The bookmarks already present move down by one.
  ASSERT_TRUE(session.apply(id, AddBookmark{{}, "Added first", 0, 2}));
  // Paths are resolved against the current tree: {1} is the bookmark that was first before the
  // insertion.
  ASSERT_TRUE(session.apply(id, RenameBookmark{{1}, "Renamed"}));
  // A position past the end puts the bookmark last, so "Added first" ends up at the back and
  // "Renamed" becomes {0}.
  ASSERT_TRUE(session.apply(id, MoveBookmark{{0}, {}, 99}));
  ASSERT_TRUE(session.apply(id, SetBookmarkDestination{{0}, 7}));
  // The path names child 99 of the first top-level bookmark.
  const auto refused = session.apply(id, DeleteBookmark{{0, 99}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, EditError::Kind::Outline);
  EXPECT_EQ(refused.error().message(), "there is no bookmark at [0, 99]");
  const auto from_structure = session.apply(id, BookmarksFromStructure{});
  ASSERT_FALSE(from_structure);

  const auto saved = save_checked(session, id);
  const auto after = top_titles(saved->path);
  ASSERT_EQ(after.size(), titles.size() + 1);
  EXPECT_EQ(after.front(), "Renamed");
  EXPECT_EQ(after.back(), "Added first");
  const json::Value outlines = qpdf_key(saved->path, "outlines");
  // qpdf counts destination pages from 1, so index 7 reads back as 8 and index 2 as 3.
  EXPECT_EQ((*outlines.array())[0].find("destpageposfrom1")->number(), 8);
  EXPECT_EQ(outlines.array()->back().find("destpageposfrom1")->number(), 3);

  ASSERT_TRUE(session.apply(id, DeleteBookmark{{static_cast<std::uint64_t>(after.size() - 1)}}));
  EXPECT_EQ(top_titles(save_checked(session, id)->path).size(), titles.size());
  // Five edits succeeded: add, rename, move, set destination and delete. The two refused ones
  // leave no step.
  expect_undo_restores(session, id, input, 5);
}

TEST(PageOrganizeApply, PageBoxAndInitialView) {
  Session session;
  const auto input = corpus_file("qpdf/link-annots.pdf");
  const DocId id = open_bytes(session, input);
  SetPageBox box;
  // The second page is left out on purpose, and its full-size CropBox below shows that only the
  // listed pages change.
  box.pages = {0, 2};
  box.box = 1; // crop
  // The numbers are margins taken off the left, bottom, right and top. On a 612 × 792 page this
  // gives 10, 20, 612 - 30 = 582 and 792 - 40 = 752.
  box.change = {2, {10, 20, 30, 40}};
  ASSERT_TRUE(session.apply(id, box));
  SetInitialView view;
  view.view.page = 3;
  view.view.magnification.kind = folvex_organize::view::Magnification::FitPage;
  view.view.layout = folvex_organize::view::InitialLayout::TwoColumnLeft;
  ASSERT_TRUE(session.apply(id, view));
  // Index 4 is one past the last page of this four-page file.
  box.pages = {4};
  const auto refused = session.apply(id, box);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "page 5 does not exist");

  const auto saved = save_checked(session, id);
  const auto info = folvex_testing::run_tool({"pdfinfo", "-box", "-f", "1", "-l", "3", saved->path});
  EXPECT_NE(info.output.find("Page    1 CropBox:      10.00    20.00   582.00   752.00"),
            std::string::npos)
      << info.output;
  EXPECT_NE(info.output.find("Page    2 CropBox:       0.00     0.00   612.00   792.00"),
            std::string::npos);
  const json::Value objects = qpdf_key(saved->path, "qpdf");
  const json::Value *catalog = (*objects.array())[1].find("obj:1 0 R")->find("value");
  EXPECT_EQ(string_at(catalog->find("/PageLayout")), "/TwoColumnLeft");
  // The initial view is stored as a destination array: the fourth page's reference, then the fit
  // mode.
  const json::Value *open = catalog->find("/OpenAction");
  ASSERT_TRUE(open && open->array());
  EXPECT_EQ(string_at(&(*open->array())[0]), "6 0 R");
  EXPECT_EQ(string_at(&(*open->array())[1]), "/Fit");
  expect_undo_restores(session, id, input, 2);
}

} // namespace
} // namespace folvex_engine_tests
