// Turning, moving and inserting pages, checked in memory and in saved files read back by qpdf
// and pdfinfo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "folvex/organize/page_edits.h"
#include "folvex/organize/page_tree.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace {

namespace fs = std::filesystem;
using folvex_organize::OrganizeError;

// Five pages A B C D E (objects 10 to 14) under two inner nodes; the second node carries
// "Rotate" 180, and page E its own "Rotate" /R90 (not a number).
Document five_pages() {
  // The effective rotations are 0, 90, 180, 0 and 0. A has none to inherit, B has its own and C
  // takes 180 from node 4. D and E do not fall back to node 4's value: an entry of their own that
  // is not a whole number counts as 0. The page size comes from the root alone, so every page
  // depends on inheritance for it.
  return open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                       {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 "
                           "/MediaBox [0 0 612 792] >>"},
                       {3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 2 >>"},
                       {4, "<< /Type /Pages /Parent 2 0 R /Kids [12 0 R 13 0 R 14 0 R] /Count 3 "
                           "/Rotate 180 >>"},
                       {10, "<< /Type /Page /Parent 3 0 R >>"},
                       {11, "<< /Type /Page /Parent 3 0 R /Rotate 90 >>"},
                       {12, "<< /Type /Page /Parent 4 0 R >>"},
                       {13, "<< /Type /Page /Parent 4 0 R /Rotate 90.5 >>"},
                       {14, "<< /Type /Page /Parent 4 0 R /Rotate /R90 >>"}});
}

// A page whose rotation cannot be read shows up as -1, which no expected list contains, and a
// failed page count gives an empty list. Either way the comparison in the test fails instead of
// passing unnoticed.
std::vector<std::int64_t> rotations(const Document &doc) {
  std::vector<std::int64_t> out;
  const std::size_t count = folvex_organize::page_count(doc).value_or(0);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(folvex_organize::page_rotation(doc, i).value_or(-1));
  return out;
}

TEST(RotatePagesTest, TurnsPagesFromTheirEffectiveRotation) {
  struct Case {
    const char *name;
    std::vector<std::size_t> indices;
    std::int64_t degrees;
    std::vector<std::int64_t> expected; // effective rotations of A to E afterwards
  };
  // Before: 0 90 180 0 0 (C inherits 180; D's 90.5 and E's /R90 count as 0).
  const std::vector<Case> cases = {
      {"inherited 180 plus 90", {2}, 90, {0, 90, 270, 0, 0}},
      {"0 minus 90", {0}, -90, {270, 90, 180, 0, 0}},
      {"450 turns by 90", {1}, 450, {0, 180, 180, 0, 0}},
      {"a page named twice turns twice", {2, 2}, 90, {0, 90, 0, 0, 0}},
      {"own entries that are not whole numbers count as 0", {3, 4}, 90, {0, 90, 180, 90, 90}},
      {"a full turn and a large negative multiple", {0, 1}, -3600, {0, 90, 180, 0, 0}},
      {"no pages", {}, 90, {0, 90, 180, 0, 0}},
  };
  // Results wrap into 0 to 270: C named twice goes 180 + 90 + 90 = 360 and ends at 0, A turned by
  // -90 ends at 270, and 450 is one full turn plus 90, taking B from 90 to 180. The -3600 case is
  // ten full turns back and changes nothing.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = five_pages();
    // Checks the starting point first, so that a wrong reading of the inherited values is not
    // mistaken for a fault in the turning.
    ASSERT_EQ(rotations(doc), (std::vector<std::int64_t>{0, 90, 180, 0, 0}));
    ASSERT_TRUE(folvex_organize::rotate_pages(doc, c.indices, c.degrees).has_value());
    EXPECT_EQ(rotations(doc), c.expected);
    // The tree is not rebuilt and the inner node keeps its own value.
    EXPECT_EQ(doc.get(4)->as_dict()->int_value("Rotate"), 180);
    // The root still has its two inner nodes; a flattened tree would list the five pages here.
    EXPECT_EQ(doc.get(2)->as_dict()->get("Kids")->as_array()->size(), 2u);
  }
}

TEST(RotatePagesTest, TurnedPageCarriesItsOwnIntegerRotation) {
  Document doc = five_pages();
  ASSERT_TRUE(folvex_organize::rotate_pages(doc, std::vector<std::size_t>{2}, 90).has_value());
  // Page C had no entry of its own. The inherited 180 plus 90 has to be written on the page
  // itself, because changing node 4 would turn pages that were not asked for.
  const Object *rotate = doc.get(12)->as_dict()->get("Rotate");
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(*rotate, Object(270));
}

TEST(RotatePagesTest, RefusalsChangeNothing) {
  struct Case {
    const char *name;
    std::vector<std::size_t> indices;
    std::int64_t degrees;
    std::string message;
  };
  // The angle is checked before the indices, so index 9 with -1 degree reports the angle. Among
  // several bad indices the first one given is reported: 5, shown as page 6. The largest index
  // plus one is 2 to the power of 64, which no longer fits a 64-bit integer, so the message must
  // not be built with an addition that wraps to 0.
  const std::vector<Case> cases = {
      {"not a multiple of 90", {0}, 45, "rotation must be a multiple of 90 degrees"},
      {"not a multiple, checked before indices",
       {9},
       -1,
       "rotation must be a multiple of 90 degrees"},
      {"index equal to the count", {0, 5, 7}, 90, "page 6 does not exist"},
      {"largest index",
       {std::numeric_limits<std::size_t>::max()},
       90,
       "page 18446744073709551616 does not exist"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = five_pages();
    const auto turned = folvex_organize::rotate_pages(doc, c.indices, c.degrees);
    ASSERT_FALSE(turned.has_value());
    EXPECT_EQ(turned.error().message(), c.message);
    // In the case with indices 0, 5 and 7 the first one is valid, so an empty edit list shows that
    // all indices are checked before any page is turned.
    EXPECT_TRUE(doc.edits.empty());
  }
  Document doc = five_pages();
  // Compares the error value itself, which holds the zero-based index, and not just its text.
  EXPECT_EQ(folvex_organize::rotate_pages(doc, std::vector<std::size_t>{5}, 90).error(),
            OrganizeError::no_such_page(5));
}

// Corpus files turned and saved whole: pdfinfo reads the new rotations, qpdf finds no fault.
TEST(RotatePagesTest, SavedRotationsReadBackWithPdfinfo) {
  for (const char *name : {"lin9.pdf", "hybrid-xref.pdf", "V4-aes.pdf"}) {
    SCOPED_TRACE(name);
    auto doc = open_corpus(folvex_testing::corpus_dir() / "qpdf" / name);
    ASSERT_TRUE(doc.has_value());
    const std::size_t count = folvex_organize::page_count(*doc).value_or(0);
    // Pages 0, 1 and 2 are turned below, so a shorter file could not be used.
    ASSERT_GE(count, 3u);
    std::vector<int> expected(count, 0);
    // Starts from what each file already has, so the test does not assume that the corpus pages
    // are upright.
    for (std::size_t i = 0; i < count; ++i)
      expected[i] = static_cast<int>(folvex_organize::page_rotation(*doc, i).value_or(0));
    ASSERT_TRUE(
        folvex_organize::rotate_pages(*doc, std::vector<std::size_t>{0, 2, 2}, -90).has_value());
    ASSERT_TRUE(folvex_organize::rotate_pages(*doc, std::vector<std::size_t>{1}, 450).has_value());
    // The turns are written as positive amounts because the C++ remainder of a negative number is
    // negative: -90 becomes 270, the page named twice gets -180 and so 180, and 450 becomes 90.
    expected[0] = (expected[0] + 270) % 360;
    expected[2] = (expected[2] + 180) % 360;
    expected[1] = (expected[1] + 90) % 360;
    // Both ways of writing are tried from the same edited document, each into its own folder,
    // since the saved file has the same name each time.
    for (const bool object_streams : {true, false}) {
      folvex_testing::TempDir dir;
      const fs::path saved = save(*doc, dir, object_streams);
      expect_qpdf_clean(saved);
      EXPECT_EQ(pdfinfo_rotations(saved, count), expected);
    }
  }
}

// A tree listing page 10 twice and sharing node 3 (pages 11 and 12) under two places: pdfinfo
// and mutool count every place, so six pages.
constexpr const char *shared_page_objects[][2] = {
    {"1", "<< /Type /Catalog /Pages 2 0 R >>"},
    {"2", "<< /Type /Pages /Kids [10 0 R 3 0 R 10 0 R 3 0 R] /Count 6 "
          "/MediaBox [0 0 612 792] >>"},
    {"3", "<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 12 0 R] /Count 2 >>"},
    {"10", "<< /Type /Page /Parent 2 0 R >>"},
    {"11", "<< /Type /Page /Parent 3 0 R >>"},
    {"12", "<< /Type /Page /Parent 3 0 R /Rotate 180 >>"}};

// Writes the objects to a file for the outside tools and opens the same objects in memory, so both
// sides read one and the same tree. The object numbers are text in the table and are converted
// here.
Document shared_pages(const folvex_testing::TempDir &dir) {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  for (const auto &[num, text] : shared_page_objects)
    objects.emplace_back(static_cast<std::uint32_t>(std::stoul(num)), text);
  const std::string file = folvex_testing::pdf_with_objects(objects);
  folvex_testing::write_file(dir / "shared.pdf", file);
  return open_objects(objects);
}

TEST(SharedPagesTest, EveryPlaceIsAPageAndAnEditChangesOnePlace) {
  folvex_testing::TempDir dir;
  Document doc = shared_pages(dir);
  // qpdf takes the shared node for a loop; pdfinfo and mutool read all six places.
  EXPECT_EQ(walked_numbers(doc), (std::vector<std::uint32_t>{10, 11, 12, 10, 11, 12}));
  EXPECT_EQ(pdfinfo_rotations(dir / "shared.pdf", 6), (std::vector<int>{0, 0, 180, 0, 0, 180}));
  folvex_testing::require_tool("mutool");
  EXPECT_NE(run_shell("mutool info " + folvex_testing::shell_quote((dir / "shared.pdf").string()))
                .output.find("Pages: 6"),
            std::string::npos);

  // Turning the second place of page 12 copies it there; the first place keeps its rotation.
  ASSERT_TRUE(folvex_organize::rotate_pages(doc, std::vector<std::size_t>{5}, 90).has_value());
  // Index 5 is the second place of page 12 and goes from 180 to 270, while index 2, the first
  // place of the same object, stays at 180.
  EXPECT_EQ(rotations(doc), (std::vector<std::int64_t>{0, 0, 180, 0, 0, 270}));
  const auto after = walked_numbers(doc);
  ASSERT_EQ(after.size(), 6u);
  // Six different numbers mean that the edit separated all the shared places, including those of
  // pages 10 and 11, which were not turned.
  EXPECT_EQ(std::set<std::uint32_t>(after.begin(), after.end()).size(), 6u);
  // The first places keep their original objects; only the later ones receive new numbers.
  EXPECT_EQ(std::vector<std::uint32_t>(after.begin(), after.begin() + 3),
            (std::vector<std::uint32_t>{10, 11, 12}));
  for (const bool object_streams : {true, false}) {
    folvex_testing::TempDir out;
    const fs::path saved = save(doc, out, object_streams);
    expect_qpdf_clean(saved);
    // The values match those read in memory, so the copies also keep their rotations when the file
    // is written.
    EXPECT_EQ(pdfinfo_rotations(saved, 6), (std::vector<int>{0, 0, 180, 0, 0, 270}));
  }
}

TEST(SharedPagesTest, MovingPagesOfASharedTreeWritesACleanTree) {
  folvex_testing::TempDir dir;
  Document doc = shared_pages(dir);
  // The last place, page 12 with its 180, goes to the front. The other five keep their order, so
  // the remaining 180 from the first place of page 12 lands at index 3.
  ASSERT_TRUE(folvex_organize::move_pages(doc, std::vector<std::size_t>{5}, 0).has_value());
  EXPECT_EQ(rotations(doc), (std::vector<std::int64_t>{180, 0, 0, 180, 0, 0}));
  const fs::path saved = save(doc, dir, false);
  expect_qpdf_clean(saved); // no page appears twice
  // A failed reading becomes an empty list, so it fails the size check instead of stopping on a
  // missing value.
  EXPECT_EQ(qpdf_pages(saved).value_or(std::vector<ObjRef>{}).size(), 6u);
}

TEST(MovePagesTest, MovedPagesGoBeforeTheTargetAmongThePagesThatStay) {
  struct Case {
    const char *name;
    std::vector<std::size_t> indices;
    std::size_t target;
    std::string expected;
  };
  // The target counts only the pages that stay. Moving A to 2 leaves B C D E and puts A before D,
  // giving BCADE. The order of the indices does not matter: 3 and 1 still come out as B then D.
  // With 4, 4 and 0 the pages A and E go in once each, before C in B C D, which gives BAECD.
  const std::vector<Case> cases = {
      {"page 0 to position 2", {0}, 2, "BCADE"},
      {"pages given as 3 and 1 to the front", {3, 1}, 0, "BDACE"},
      {"repeats are dropped", {4, 4, 0}, 1, "BAECD"},
      {"a target past the end appends", {1, 2}, 99, "ADEBC"},
      {"a target equal to the kept count appends", {0}, 4, "BCDEA"},
      {"nothing to move flattens only", {}, 3, "ABCDE"},
      {"everything moved keeps the order", {4, 3, 2, 1, 0}, 0, "ABCDE"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = five_pages();
    ASSERT_TRUE(folvex_organize::move_pages(doc, c.indices, c.target).has_value());
    std::string order;
    // Objects 10 to 14 stand for the letters A to E, so this relies on moved pages keeping their
    // object numbers.
    for (const std::uint32_t num : walked_numbers(doc))
      order.push_back(static_cast<char>('A' + (num - 10)));
    EXPECT_EQ(order, c.expected);
    // The root has to count all five pages whichever way its children are arranged after the move.
    EXPECT_EQ(doc.get(2)->as_dict()->int_value("Count"), 5);
  }
}

TEST(MovePagesTest, MovedFileReadsBackInTheNewOrderWithItsRotations) {
  Document doc = five_pages();
  // The same move as in the table above, giving B D A C E, this time checked in a saved file.
  ASSERT_TRUE(folvex_organize::move_pages(doc, std::vector<std::size_t>{3, 1}, 0).has_value());
  folvex_testing::TempDir dir;
  const fs::path saved = save(doc, dir);
  expect_qpdf_clean(saved);
  // The whole-file writer renumbers, so the order is checked through what each page inherits:
  // B 90, D 0 (its 90.5 is no rotation), A 0, C 180 pushed down from its old parent, E 0.
  EXPECT_EQ(pdfinfo_rotations(saved, 5), (std::vector<int>{90, 0, 0, 180, 0}));
}

TEST(MovePagesTest, BadIndexFailsBeforeAnyChange) {
  Document doc = five_pages();
  // Index 1 is valid and comes first, so this shows that the whole list is checked before page B
  // is moved.
  const auto moved = folvex_organize::move_pages(doc, std::vector<std::size_t>{1, 5}, 0);
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error(), OrganizeError::no_such_page(5));
  EXPECT_EQ(moved.error().message(), "page 6 does not exist");
  EXPECT_TRUE(doc.edits.empty());
}

TEST(InsertBlankPageTest, NewPageStandsAtTheClampedPosition) {
  struct Case {
    std::size_t position;
    std::size_t expected_index;
  };
  // Position 5 equals the page count and appends; 1000 is clamped to the same place. Position 2
  // falls exactly between the two inner nodes, where a new page could have ended up under either.
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{5, 5}, Case{1000, 5}}) {
    SCOPED_TRACE(c.position);
    Document doc = five_pages();
    const auto page = folvex_organize::insert_blank_page(doc, c.position, 200.5, 300);
    ASSERT_TRUE(page.has_value()) << page.error().message();
    const auto pages = folvex_organize::walk(doc);
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 6u);
    // The returned reference must name the page found by walking the tree, not merely an object
    // that was added.
    EXPECT_EQ((*pages)[c.expected_index].reference, *page);

    const Dict &dict = *doc.get(page->num)->as_dict();
    EXPECT_EQ(dict.name("Type"), "Page");
    // The box starts at the origin, and the fractional width is kept without rounding.
    EXPECT_EQ(*dict.get("MediaBox"),
              Object(Array{Object(0), Object(0), Object(200.5), Object(300.0)}));
    // An empty dictionary of its own keeps the page from inheriting resources from a node above
    // it.
    EXPECT_EQ(*dict.get("Resources"), Object(Dict{}));
    // A page without Contents is valid in PDF and simply shows nothing.
    EXPECT_FALSE(dict.contains("Contents"));
    // The parent is the root at every position, so the new page never falls under node 4 and does
    // not pick up its rotation of 180.
    EXPECT_EQ(dict.reference("Parent"), (ObjRef{2, 0}));
  }
}

TEST(InsertBlankPageTest, SavedBlankPageHasItsSize) {
  Document doc = five_pages();
  // Inserted at the front, so the former first page becomes page 2 in the output checked below.
  ASSERT_TRUE(folvex_organize::insert_blank_page(doc, 0, 200.5, 300).has_value());
  folvex_testing::TempDir dir;
  const fs::path saved = save(doc, dir);
  expect_qpdf_clean(saved);
  folvex_testing::require_tool("pdfinfo");
  const auto boxes = run_shell(
      fmt::format("pdfinfo -box -f 1 -l 2 {}", folvex_testing::shell_quote(saved.string())));
  // The blanks are part of what is compared, because pdfinfo lines its values up in columns.
  EXPECT_NE(boxes.output.find("Page    1 MediaBox:      0.00     0.00   200.50   300.00"),
            std::string::npos)
      << boxes.output;
  // Page A has no box of its own, so this also shows that the size inherited from the root
  // survives the insertion.
  EXPECT_NE(boxes.output.find("Page    2 MediaBox:      0.00     0.00   612.00   792.00"),
            std::string::npos)
      << boxes.output;
  EXPECT_NE(boxes.output.find("Pages:           6"), std::string::npos) << boxes.output;
}

TEST(InsertBlankPageTest, InsertsBesideARootThatIsItselfThePage) {
  // The catalog's Pages entry leads straight to a page, so there is no node with Kids to put a
  // second page in.
  Document doc = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Page /MediaBox [0 0 200 200] >>"}});
  const auto page = folvex_organize::insert_blank_page(doc, 1, 300, 300);
  ASSERT_TRUE(page.has_value()) << page.error().message();
  // The old page keeps its number 2 and comes first. As object 2 is still a page, some other
  // object has to hold the two as its children.
  EXPECT_EQ(walked_numbers(doc), (std::vector<std::uint32_t>{2, page->num}));
  folvex_testing::TempDir dir;
  const fs::path saved = save(doc, dir);
  expect_qpdf_clean(saved);
  EXPECT_EQ(qpdf_pages(saved).value_or(std::vector<ObjRef>{}).size(), 2u);
}

// A size that is not a positive number would be written as 0 and give an invisible page.
TEST(InsertBlankPageTest, RefusesSizesThatAreNotPositiveNumbers) {
  // These two need a check beyond comparing with zero: any ordered comparison with NaN is false,
  // so testing for a size of 0 or less would let it through, and infinity is greater than zero.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The bad value stands sometimes in the width and sometimes in the height, with a good value
  // beside it, so both have to be checked.
  for (const auto &[width, height] : std::vector<std::pair<double, double>>{
           {0, 100}, {100, -1}, {nan, 100}, {100, inf}, {-inf, 100}}) {
    SCOPED_TRACE(fmt::format("{} x {}", width, height));
    Document doc = five_pages();
    const auto page = folvex_organize::insert_blank_page(doc, 0, width, height);
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().message(), "the page width and height must be positive numbers");
    // The refusal comes before any object is added, so the document has no edits left over.
    EXPECT_TRUE(doc.edits.empty());
  }
}

} // namespace
} // namespace folvex_organize_tests
