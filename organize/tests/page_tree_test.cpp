// Listing the pages of a tree with what they inherit, and writing a page order back as a flat
// tree: corpus files against qpdf and pdfinfo, degenerate and hostile trees built in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <functional>
#include <random>
#include <sstream>
#include <unordered_set>

#include "folvex/organize/page_tree.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace {

namespace fs = std::filesystem;
using folvex_organize::OrganizeError;
using folvex_organize::PageEntry;
using folvex_organize::PageList;

TEST(PageTreeTest, WalkListsThePagesQpdfListsForCorpusFiles) {
  std::size_t compared = 0;
  // Files that cannot be compared are skipped, not failed, so the count at the end is what keeps
  // the test from passing on an empty or unreadable corpus.
  for (const fs::path &path : folvex_testing::corpus_pdfs()) {
    const auto expected = qpdf_pages(path);
    if (!expected || expected->empty())
      continue; // qpdf repaired or refused it; its answer is no oracle then
    const auto doc = open_corpus(path);
    if (!doc)
      continue; // a password is needed
    SCOPED_TRACE(path.filename().string());
    const auto pages = folvex_organize::walk(*doc);
    ASSERT_TRUE(pages.has_value()) << pages.error().message();
    std::vector<ObjRef> ours;
    for (const auto &page : *pages)
      ours.push_back(page.reference);
    // Whole references are compared, generation included, in order and with repeats, so a page
    // listed twice or in the wrong place fails here.
    EXPECT_EQ(ours, *expected);
    // The list from qpdf is not empty at this point, so the 0 that stands for an error can never
    // match by chance.
    EXPECT_EQ(folvex_organize::page_count(*doc).value_or(0), expected->size());
    ++compared;
  }
  EXPECT_GE(compared, 40u);
}

// A walk that fills only some pages' inherited entries lists the same pages as the full walk and
// gives the chosen ones exactly what the full walk gives them.
TEST(PageTreeTest, PartialFillsAgreeWithTheFullWalk) {
  using folvex_organize::WalkFill;
  std::size_t compared = 0;
  for (const fs::path &path : folvex_testing::corpus_pdfs()) {
    const auto doc = open_corpus(path);
    if (!doc)
      continue;
    const auto full = folvex_organize::walk(*doc);
    if (!full || full->empty())
      continue;
    SCOPED_TRACE(path.filename().string());
    const std::size_t last = full->size() - 1;
    // The places are given out of order on purpose, and for a one-page document both are 0, so the
    // fill has to cope with unsorted and repeated places.
    const std::vector<std::size_t> places = {last, 0};
    // The fill goes by object number, so a page that the tree lists several times is filled at
    // each of its places. The predicate below therefore compares references and not indexes.
    const std::vector<std::uint32_t> objects = {(*full)[last].reference.num};
    const struct {
      WalkFill fill;
      // Tells for a place in the full list whether this fill must give it entries. The lambdas
      // hold references to locals of this loop pass, so the cases must not outlive it.
      std::function<bool(std::size_t)> filled;
    } cases[] = {
        {WalkFill::none(), [](std::size_t) { return false; }},
        {WalkFill::at(places), [&](std::size_t i) { return i == 0 || i == last; }},
        {WalkFill::of_objects(objects),
         [&](std::size_t i) { return (*full)[i].reference == (*full)[last].reference; }},
    };
    for (const auto &c : cases) {
      const auto partial = folvex_organize::walk(*doc, c.fill);
      ASSERT_TRUE(partial.has_value());
      // The lists must have the same length before the loop below indexes one by the size of the
      // other.
      ASSERT_EQ(numbers(*partial), numbers(*full));
      for (std::size_t i = 0; i < full->size(); ++i) {
        if (c.filled(i))
          EXPECT_EQ((*partial)[i].inherited, (*full)[i].inherited) << "page " << i;
        else
          EXPECT_TRUE((*partial)[i].inherited.empty()) << "page " << i;
      }
    }
    ++compared;
  }
  EXPECT_GE(compared, 40u);
}

// The walk filled for the inheriting pages leaves out only pages whose full inherited entries are
// all their own, so that rebuilding from it writes exactly what rebuilding from the full walk
// does: on corpus files and on a tree where some pages lack what a node passes down.
TEST(PageTreeTest, InheritingFillGivesRebuildWhatTheFullWalkGives) {
  using folvex_organize::WalkFill;
  // True when each entry the full walk gathered stands in the page's own dictionary with an equal
  // value, so that nothing came from a node above. A page with no gathered entries passes; one
  // with entries but no dictionary of its own does not.
  const auto own_entries_only = [](const Document &doc, const PageEntry &page) {
    const auto stored = doc.get(page.reference.num);
    const Dict *own = stored ? stored->dict_or_stream_dict() : nullptr;
    return std::ranges::all_of(page.inherited.iter(), [&](const auto &entry) {
      const Object *value = own ? own->get(entry.key) : nullptr;
      return value && *value == entry.value;
    });
  };
  // A failed ASSERT in here leaves only this lambda, so the corpus loop below still goes on to the
  // next file.
  const auto check = [&](const Document &doc) {
    const auto full = folvex_organize::walk(doc);
    const auto partial = folvex_organize::walk(doc, WalkFill::inheriting());
    ASSERT_EQ(full.has_value(), partial.has_value());
    if (!full)
      return;
    ASSERT_EQ(numbers(*partial), numbers(*full));
    for (std::size_t i = 0; i < full->size(); ++i) {
      // An empty partial entry means either that the page was left out or that there was nothing
      // to gather; both are right only if the page already owns all it needs. A filled page must
      // hold the whole set, its own entries included.
      if ((*partial)[i].inherited.empty())
        EXPECT_TRUE(own_entries_only(doc, (*full)[i])) << "page " << i;
      else
        EXPECT_EQ((*partial)[i].inherited, (*full)[i].inherited) << "page " << i;
    }
    // Rebuilding changes the document, so each list is written into a clone of its own and the two
    // results can be compared.
    Document from_full = doc.clone();
    Document from_partial = doc.clone();
    ASSERT_EQ(folvex_organize::rebuild(from_full, *full).has_value(),
              folvex_organize::rebuild(from_partial, *partial).has_value());
    // The sets of changed objects are compared first; equal contents alone would not show that one
    // rebuild touched an object the other left as it was.
    ASSERT_EQ(from_partial.modified_objects(), from_full.modified_objects());
    for (const std::uint32_t num : from_full.modified_objects())
      EXPECT_EQ(*from_partial.get(num), *from_full.get(num)) << "object " << num;
  };

  std::size_t compared = 0;
  for (const fs::path &path : folvex_testing::corpus_pdfs()) {
    const auto doc = open_corpus(path);
    if (!doc)
      continue;
    SCOPED_TRACE(path.filename().string());
    check(*doc);
    ++compared;
  }
  EXPECT_GE(compared, 40u);

  SCOPED_TRACE("a node passes a turn to two of four pages");
  // Node 6 is the only node above the pages with something to pass down: its turn of 90 reaches
  // pages 4 and 5. Pages 3 and 7 hang directly under the root, which gives nothing, so the
  // inheriting fill leaves them empty.
  const Document mixed =
      open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, "<< /Type /Pages /Kids [3 0 R 6 0 R 7 0 R] /Count 4 >>"},
                    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                    {6, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Rotate 90 >>"},
                    {4, "<< /Type /Page /Parent 6 0 R /MediaBox [0 0 200 200] >>"},
                    {5, "<< /Type /Page /Parent 6 0 R /Rotate 0 >>"},
                    {7, "<< /Type /Page /Parent 2 0 R >>"}});
  check(mixed);
  const auto partial = folvex_organize::walk(mixed, WalkFill::inheriting());
  ASSERT_TRUE(partial.has_value());
  ASSERT_EQ(numbers(*partial), (std::vector<std::uint32_t>{3, 4, 5, 7}));
  EXPECT_TRUE((*partial)[0].inherited.empty());
  EXPECT_EQ((*partial)[1].inherited.int_value("Rotate"), 90);
  // The page's own 0 wins over the 90 from node 6.
  EXPECT_EQ((*partial)[2].inherited.int_value("Rotate"), 0);
  EXPECT_TRUE((*partial)[3].inherited.empty());
}

// pdfinfo applies inheritance itself; our inherited "Rotate" and "MediaBox" must agree with it.
TEST(PageTreeTest, InheritedRotationAndMediaBoxAgreeWithPdfinfo) {
  folvex_testing::require_tool("pdfinfo");
  std::size_t compared = 0;
  for (const fs::path &path : folvex_testing::corpus_pdfs()) {
    if (!qpdf_pages(path))
      continue;
    const auto doc = open_corpus(path);
    if (!doc)
      continue;
    const auto pages = folvex_organize::walk(*doc);
    if (!pages || pages->empty())
      continue;
    SCOPED_TRACE(path.filename().string());
    const auto result = run_shell(fmt::format("pdfinfo -box -f 1 -l {} {}", pages->size(),
                                              folvex_testing::shell_quote(path.string())));
    std::istringstream lines(result.output);
    std::string line;
    // The report is read line by line, and lines that fit neither pattern are ignored. A blank in
    // a sscanf pattern matches a run of blanks, so padded page numbers are read too. On a MediaBox
    // line the first pattern converts the page number, stops at "rot:" and returns 1, not 2, which
    // lets the second pattern try.
    while (std::getline(lines, line)) {
      std::size_t page = 0;
      int rotation = 0;
      double box[4] = {};
      if (std::sscanf(line.c_str(), "Page %zu rot: %d", &page, &rotation) == 2) {
        ASSERT_LE(page, pages->size());
        // pdfinfo counts pages from 1 and the library from 0. An error becomes -1, which is no
        // rotation a page can have.
        EXPECT_EQ(folvex_organize::page_rotation(*doc, page - 1).value_or(-1), rotation)
            << "page " << page;
        // Pages are counted here, one for each rotation line, not files as in the tests above.
        ++compared;
      } else if (std::sscanf(line.c_str(), "Page %zu MediaBox: %lf %lf %lf %lf", &page, &box[0],
                             &box[1], &box[2], &box[3]) == 5) {
        ASSERT_LE(page, pages->size());
        const Object *media = (*pages)[page - 1].inherited.get("MediaBox");
        if (!media) {
          // Readers fall back to US Letter when no node gives a box.
          EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 612, 792}));
          // Goes on to the next line of the report, not to the next file.
          continue;
        }
        // The walk hands the box over as it was written, so both the array and each number in it
        // may still be references and have to be resolved here.
        const auto array = doc->resolve(*media);
        ASSERT_TRUE(array->as_array() && array->as_array()->size() == 4) << "page " << page;
        // pdfinfo shows the box normalised (lower left first).
        std::vector<double> ours;
        for (const Object &n : *array->as_array())
          ours.push_back(doc->resolve(n)->as_f64().value_or(-1));
        // A box may name any two opposite corners: [612 792 0 0] gives minima 0 and 0 and maxima
        // 612 and 792, the same as [0 0 612 792]. The tolerance covers the two decimals pdfinfo
        // prints.
        EXPECT_NEAR(std::min(ours[0], ours[2]), box[0], 0.01) << "page " << page;
        EXPECT_NEAR(std::min(ours[1], ours[3]), box[1], 0.01) << "page " << page;
        EXPECT_NEAR(std::max(ours[0], ours[2]), box[2], 0.01) << "page " << page;
        EXPECT_NEAR(std::max(ours[1], ours[3]), box[3], 0.01) << "page " << page;
      }
    }
  }
  EXPECT_GE(compared, 100u);
}

TEST(PageTreeTest, DegenerateTreesListPagesAsOtherReadersDo) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    // Object numbers in the order the walk must list them, with a page reached by two paths
    // appearing twice.
    std::vector<std::uint32_t> pages;
  };
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  // A kid is dropped when it is its own ancestor, not when it was seen before. In the shared case
  // node 3 gives 5 and 6 and node 4 gives 6 and 7, so the list is 5, 6, 6, 7. In the ancestor case
  // the path to node 3 is 2, 3, so its kids 2 and 3 are dropped and only 4 remains, followed by 5
  // from the root.
  const std::vector<Case> cases = {
      {"root is itself a page", {{1, catalog}, {2, "<< /Type /Page >>"}}, {2}},
      {"page listed twice",
       {{1, catalog},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R] >>"},
        {3, "<< >>"},
        {4, "<< /Type /Page >>"}},
       {3, 4, 3}},
      {"two inner nodes share a kid",
       {{1, catalog},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] >>"},
        {3, "<< /Type /Pages /Kids [5 0 R 6 0 R] >>"},
        {4, "<< /Type /Pages /Kids [6 0 R 7 0 R] >>"},
        {5, "<< /Type /Page >>"},
        {6, "<< /Type /Page >>"},
        {7, "<< /Type /Page >>"}},
       {5, 6, 6, 7}},
      {"kid points back at an ancestor",
       {{1, catalog},
        {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] >>"},
        {3, "<< /Type /Pages /Kids [4 0 R 2 0 R 3 0 R] >>"},
        {4, "<< /Type /Page >>"},
        {5, "<< /Type /Page >>"}},
       {4, 5}},
      {"Kids as a reference to an array, a direct page dictionary and a number ignored",
       {{1, catalog},
        {2, "<< /Type /Pages /Kids 3 0 R >>"},
        {3, "[4 0 R << /Type /Page >> 7 null 5 0 R]"},
        {4, "<< /Type /Page >>"},
        {5, "<< /Type /Page >>"}},
       {4, 5}},
      {"Page with Kids is a page; Kids without Type is an inner node; other types are inner",
       {{1, catalog},
        {2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] >>"},
        {3, "<< /Type /Page /Kids [4 0 R] >>"},
        {4, "<< /Type /Page >>"},
        {5, "<< /Kids [6 0 R] >>"},
        {6, "<< /Type /Page >>"},
        {7, "<< /Type /Odd /Kids [8 0 R] >>"},
        {8, "<< /Type /Page >>"}},
       {3, 6, 8}},
      {"kids that are not dictionaries or are missing",
       {{1, catalog},
        {2, "<< /Type /Pages /Kids [3 0 R 9 0 R 4 0 R 5 0 R] >>"},
        {3, "42"},
        {4, "<< /Type /Pages /Kids /NotAnArray >>"},
        {5, "<< /Type /Page >>"}},
       {5}},
      {"a stream as a page",
       {{1, catalog},
        {2, "<< /Type /Pages /Kids [3 0 R] >>"},
        {3, "<< /Type /Page /Length 0 >>\nstream\n\nendstream"}},
       {3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc = open_objects(c.objects);
    EXPECT_EQ(walked_numbers(doc), c.pages);
  }
}

TEST(PageTreeTest, MissingPageTreeIsReported) {
  struct Case {
    const char *name;
    std::function<void(Document &)> change;
  };
  // Both links on the way to the tree must be references: a sound catalog or root node copied
  // directly into "Root" or "Pages" is refused just as a missing one is.
  const std::vector<Case> cases = {
      {"no Root", [](Document &d) { d.trailer.remove("Root"); }},
      {"Root written directly", [](Document &d) { d.trailer.set("Root", Object(*d.get(1))); }},
      {"Root is a number", [](Document &d) { d.set(1, 0, Object(7)); }},
      {"Root names a missing object",
       [](Document &d) {
         // Only objects 1 to 3 exist in this document.
         d.trailer.set("Root", ObjRef{40, 0});
       }},
      {"catalog without Pages",
       [](Document &d) {
         (void)d.update_dict({1, 0}, [](Dict &c) { c.remove("Pages"); });
       }},
      {"Pages written directly",
       [](Document &d) {
         (void)d.update_dict({1, 0}, [&](Dict &c) { c.set("Pages", Object(*d.get(2))); });
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case because the change damages it.
    Document doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                 {2, "<< /Type /Pages /Kids [3 0 R] >>"},
                                 {3, "<< /Type /Page >>"}});
    // Shows that the tree can be walked before the change, so that the error below is the work of
    // the change alone.
    ASSERT_EQ(walked_numbers(doc).size(), 1u);
    c.change(doc);
    const auto pages = folvex_organize::walk(doc);
    ASSERT_FALSE(pages.has_value());
    EXPECT_EQ(pages.error(), OrganizeError::no_page_tree());
    EXPECT_EQ(pages.error().message(), "the document has no page tree");
    // Having no pages to write does not spare rebuild the search for the root, so an empty list
    // gets the same error.
    EXPECT_EQ(folvex_organize::rebuild(doc, PageList{}).error(), OrganizeError::no_page_tree());
  }
}

TEST(PageTreeTest, PageRotationIsInheritedAndNormalised) {
  struct Case {
    const char *node_rotate; // on the inner node
    const char *page_rotate; // on the page
    std::int64_t expected;
  };
  // Whole turns are taken off or added: 450 - 360 = 90, -90 + 360 = 270, and -720 comes to 0. A
  // real number counts only when it is whole, so 90.0 is 90 but 90.5 is 0. An unusable value on
  // the page still hides the node's, which is why 270 above /R90 gives 0. A reference is not
  // followed: object 5 holds 90, yet the result is 0.
  const std::vector<Case> cases = {
      {"", "/Rotate -90", 270},
      {"", "/Rotate 450", 90},
      {"", "/Rotate 90.0", 90},
      {"", "/Rotate 90.5", 0},
      {"", "/Rotate /R90", 0},
      {"/Rotate 180", "", 180},
      {"/Rotate 180", "/Rotate 90", 90},
      {"/Rotate 270", "/Rotate /R90", 0},
      {"/Rotate -720", "", 0},
      {"", "/Rotate 5 0 R", 0},
      {"", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(fmt::format("node '{}' page '{}'", c.node_rotate, c.page_rotate));
    const Document doc =
        open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R] >>"},
                      {3, fmt::format("<< /Type /Pages {} /Kids [4 0 R] >>", c.node_rotate)},
                      {4, fmt::format("<< /Type /Page {} >>", c.page_rotate)},
                      {5, "90"}});
    // Several cases expect 0, so an error is turned into -1 and cannot pass for an upright page.
    EXPECT_EQ(folvex_organize::page_rotation(doc, 0).value_or(-1), c.expected);
  }
}

TEST(PageTreeTest, PageRotationPastTheLastPageNamesThePageOneBased) {
  const Document doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] >>"},
                                     {3, "<< /Type /Page >>"},
                                     {4, "<< /Type /Page >>"},
                                     {5, "<< /Type /Page >>"}});
  // Index 3 is the first one past the three pages at 0, 1 and 2. The error keeps the index as
  // given, and only its message adds one.
  const auto rotation = folvex_organize::page_rotation(doc, 3);
  ASSERT_FALSE(rotation.has_value());
  EXPECT_EQ(rotation.error(), OrganizeError::no_such_page(3));
  EXPECT_EQ(rotation.error().message(), "page 4 does not exist");
}

TEST(PageTreeTest, InheritedAttributesKeepPathOrderAndStayUnresolved) {
  const Document doc = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Rotate 90 /MediaBox 6 0 R /Kids [3 0 R] >>"},
       {3, "<< /Type /Pages /Resources << /Font << >> >> /Kids [4 0 R] /Rotate 180 >>"},
       {4, "<< /Type /Page /CropBox [0 0 10 10] /MediaBox [0 0 20 20] >>"},
       {6, "[0 0 612 792]"}});
  const auto pages = folvex_organize::walk(doc);
  ASSERT_TRUE(pages.has_value());
  ASSERT_EQ(pages->size(), 1u);
  const Dict &inherited = (*pages)[0].inherited;
  std::vector<std::string> keys;
  for (const auto &entry : inherited.iter())
    keys.push_back(entry.key);
  // Within one node the keys are taken in the fixed order: the root gave MediaBox then Rotate;
  // the middle node Resources (appended) and Rotate (in place); the page MediaBox (in place)
  // and CropBox (appended).
  EXPECT_EQ(keys, (std::vector<std::string>{"MediaBox", "Rotate", "Resources", "CropBox"}));
  EXPECT_EQ(inherited.int_value("Rotate"), 180);
  // The page's own array has replaced the reference 6 0 R that the root passed down.
  EXPECT_EQ(*inherited.get("MediaBox"),
            Object(Array{Object(0), Object(0), Object(20), Object(20)}));

  // Here the page has no box of its own, so the root's value must arrive still as a reference and
  // not as the array it names.
  const Document by_reference =
      open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, "<< /Type /Pages /MediaBox 6 0 R /Kids [4 0 R] >>"},
                    {4, "<< /Type /Page >>"},
                    {6, "[0 0 612 792]"}});
  const auto listed = folvex_organize::walk(by_reference);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*(*listed)[0].inherited.get("MediaBox"), Object(ObjRef{6, 0}));
}

// A three-level tree with inherited entries on both inner levels.
Document three_level_tree() {
  // Page 4 gets the turn, box and resources of the root and the crop box of node 3. Page 5 gets
  // the same but keeps its own box and its turn of 0. Page 6 is not under node 3 and so gets no
  // crop box. "Extra" is not an inheritable entry and stays on the root.
  return open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 300 400] /Rotate 90 "
           "/Resources << >> /Extra (kept) >>"},
       {3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /CropBox [10 10 200 300] "
           ">>"},
       {4, "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>"},
       {5, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 100] /Rotate 0 >>"},
       {6, "<< /Type /Page /Parent 2 0 R >>"},
       {7, "<< /Length 8 >>\nstream\n0 0 m 1 1\nendstream"}});
}

TEST(PageTreeTest, RebuildFlattensTheTreeAndPushesInheritedEntriesDown) {
  Document doc = three_level_tree();
  const auto pages = folvex_organize::walk(doc);
  ASSERT_TRUE(pages.has_value());
  // Fixes the order that the kids, rotations and boxes below rely on: pages 1, 2 and 3 are objects
  // 4, 5 and 6.
  ASSERT_EQ(numbers(*pages), (std::vector<std::uint32_t>{4, 5, 6}));
  ASSERT_TRUE(folvex_organize::rebuild(doc, *pages).has_value());

  const Dict &root = *doc.get(2)->as_dict();
  EXPECT_EQ(*root.get("Kids"),
            Object(Array{Object(ObjRef{4, 0}), Object(ObjRef{5, 0}), Object(ObjRef{6, 0})}));
  EXPECT_EQ(root.int_value("Count"), 3);
  // What was pushed down must leave the root. A crop box gathered there, for example, would reach
  // page 6, which never had one. "Parent" must be absent because the root has no node above it.
  for (const char *key : {"Resources", "MediaBox", "CropBox", "Rotate", "Parent"})
    EXPECT_FALSE(root.contains(key)) << key;
  // The root dictionary is edited rather than replaced, so entries that have nothing to do with
  // the tree survive.
  EXPECT_TRUE(root.contains("Extra"));
  for (const std::uint32_t num : {4u, 5u, 6u}) {
    const Dict &page = *doc.get(num)->as_dict();
    // Pages 4 and 5 used to name node 3, which the flat tree no longer contains.
    EXPECT_EQ(page.reference("Parent"), (ObjRef{2, 0})) << num;
    EXPECT_TRUE(page.contains("MediaBox")) << num;
  }
  // Own entries win over pushed-down ones.
  EXPECT_EQ(doc.get(5)->as_dict()->int_value("Rotate"), 0);
  EXPECT_EQ(doc.get(4)->as_dict()->int_value("Rotate"), 90);
  // The crop box came from node 3, so it belongs on page 4 and not on page 6, although both pages
  // now share one parent.
  EXPECT_TRUE(doc.get(4)->as_dict()->contains("CropBox"));
  EXPECT_FALSE(doc.get(6)->as_dict()->contains("CropBox"));
  EXPECT_EQ(walked_numbers(doc), numbers(*pages));

  // Outside readers see the same pages, boxes and rotations in the saved file.
  folvex_testing::TempDir dir;
  const fs::path saved = save(doc, dir);
  expect_qpdf_clean(saved);
  const auto listed = qpdf_pages(saved);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 3u);
  EXPECT_EQ(pdfinfo_rotations(saved, 3), (std::vector<int>{90, 0, 90}));
  const auto boxes = run_shell(
      fmt::format("pdfinfo -box -f 1 -l 3 {}", folvex_testing::shell_quote(saved.string())));
  // The text is matched with pdfinfo's own column padding, blanks included. Page 1 is object 4
  // with the crop box from node 3, and page 3 is object 6 with the box from the root.
  EXPECT_NE(boxes.output.find("Page    1 CropBox:      10.00    10.00   200.00   300.00"),
            std::string::npos)
      << boxes.output;
  EXPECT_NE(boxes.output.find("Page    3 MediaBox:      0.00     0.00   300.00   400.00"),
            std::string::npos)
      << boxes.output;
}

TEST(PageTreeTest, RebuildOfARootThatIsItsOwnOnlyPageKeepsThePage) {
  // Object 2 is at once the root the catalog names and the only page. Turning it into a "Pages"
  // node that lists itself would lose the page, so it must come out still typed as a page and
  // still the one page listed.
  Document doc = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Page /MediaBox [0 0 200 200] >>"}});
  const auto pages = folvex_organize::walk(doc);
  ASSERT_TRUE(pages.has_value());
  ASSERT_TRUE(folvex_organize::rebuild(doc, *pages).has_value());
  EXPECT_EQ(walked_numbers(doc), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(doc.get(2)->as_dict()->name("Type"), "Page");

  folvex_testing::TempDir dir;
  const fs::path saved = save(doc, dir);
  expect_qpdf_clean(saved);
  // A failed listing becomes an empty one, whose size of 0 fails the check.
  EXPECT_EQ(qpdf_pages(saved).value_or(std::vector<ObjRef>{}).size(), 1u);
}

TEST(PageTreeTest, RebuildRefusesAPageThatIsNotADictionary) {
  Document doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                               {2, "<< /Type /Pages /Kids [3 0 R] >>"},
                               {3, "<< /Type /Page >>"},
                               {7, "[1 2 3]"}});
  // The list is made by hand because a walk passes over kids that are not dictionaries and so
  // would never name object 7. Object 3 comes first and is sound, so the error has to come from
  // the second entry.
  const PageList pages = {PageEntry{{3, 0}, {}}, PageEntry{{7, 0}, {}}};
  const auto rebuilt = folvex_organize::rebuild(doc, pages);
  ASSERT_FALSE(rebuilt.has_value());
  EXPECT_EQ(rebuilt.error().kind, OrganizeError::Kind::Cos);
  EXPECT_EQ(rebuilt.error().message(), "object 7 0 R is not a dictionary");
}

TEST(PageTreeTest, GoesToMatchesExplicitDestinationsOnly) {
  const Document doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                     {2, "<< /Type /Pages /Kids [5 0 R] >>"},
                                     {5, "<< /Type /Page >>"},
                                     {6, "[5 0 R /Fit]"},
                                     {7, "<< /D [5 0 R /XYZ 0 0 0] >>"},
                                     {8, "<< /D 6 0 R >>"}});
  struct Case {
    const char *name;
    Object destination;
    bool expected;
  };
  Dict with_d;
  with_d.set("D", Object(Array{Object(ObjRef{5, 0}), Object::name("Fit")}));
  Dict d_is_name;
  d_is_name.set("D", Object::name("Chapter"));
  // A match needs an array, reached directly, through "D" or through references, whose first item
  // is the target page. Object 8 takes the longest way: its "D" is 6 0 R, and that array starts
  // with 5 0 R. Page number 0 does not match although object 5 is the first page, and names and
  // strings do not match either.
  const std::vector<Case> cases = {
      {"explicit array", Object(Array{Object(ObjRef{5, 0}), Object::name("Fit")}), true},
      {"other generation", Object(Array{Object(ObjRef{5, 1}), Object::name("Fit")}), false},
      {"other page", Object(Array{Object(ObjRef{6, 0}), Object::name("Fit")}), false},
      {"page number instead of reference", Object(Array{Object(0), Object::name("Fit")}), false},
      {"dictionary with D", Object(with_d), true},
      {"reference to array", Object(ObjRef{6, 0}), true},
      {"reference to dictionary with D", Object(ObjRef{7, 0}), true},
      {"D as a reference to an array", Object(ObjRef{8, 0}), true},
      {"D naming a destination", Object(d_is_name), false},
      {"named destination", Object::name("Chapter"), false},
      {"string destination", Object::string("Chapter"), false},
      {"empty array", Object(Array{}), false},
      {"null", Object(), false},
  };
  // The whole reference counts, so 5 1 R does not match this target.
  const std::vector<ObjRef> targets = {{5, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folvex_organize::goes_to(doc, c.destination, targets), c.expected);
  }
}

// A tree with a page under `depth` nested inner nodes, built in memory.
Document deep_page_tree(std::uint32_t depth) {
  Document doc = Document::new_empty(); // 1: page tree root, 2: catalog
  ObjRef parent{1, 0};
  // Each pass turns the current object into an inner node whose only kid is the next free number,
  // then steps down to it. With depth 2 the chain is 1, 3, 4 and the page is object 4, so the page
  // is object depth + 2 for any depth above 0. With depth 0 the page is written straight over the
  // root.
  for (std::uint32_t level = 0; level < depth; ++level) {
    Dict node;
    node.set("Type", Object::name("Pages"));
    const ObjRef child{3 + level, 0};
    node.set("Kids", Object(Array{Object(child)}));
    doc.set(parent.num, parent.gen, Object(std::move(node)));
    parent = child;
  }
  Dict page;
  page.set("Type", Object::name("Page"));
  doc.set(parent.num, parent.gen, Object(std::move(page)));
  return doc;
}

TEST(PageTreeTest, VeryDeepTreeIsWalkedWithoutRecursion) {
  // One call per level would put 200000 frames on the stack. Depth is also a test of the ancestor
  // check: scanning the path at each level would take about 200000 × 200000 / 2, or 20 thousand
  // million, comparisons. The page is object 200000 + 2.
  const Document doc = deep_page_tree(200000);
  EXPECT_EQ(walked_numbers(doc), (std::vector<std::uint32_t>{200002}));
}

// A root whose "Kids" holds `inner` distinct references to empty inner nodes (sixteen objects
// under every generation) and, last, one page: the page is listed only while the visited
// references (root, inner nodes, page) stay within the cap.
Document wide_tree(std::size_t inner) {
  Document doc = Document::new_empty();
  Dict empty_node;
  empty_node.set("Type", Object::name("Pages"));
  empty_node.set("Kids", Object(Array{}));
  for (std::uint32_t n = 0; n < 16; ++n)
    doc.set(3 + n, 0, Object(empty_node));
  Dict page;
  page.set("Type", Object::name("Page"));
  // Added once the sixteen nodes are in place, so that the number it gets is none of theirs.
  const ObjRef page_ref = doc.add(Object(std::move(page)));
  Array kids;
  kids.reserve(inner + 1);
  // Kids 0 to 15 are objects 3 to 18 in generation 0, kid 16 is object 3 in generation 1, and so
  // on. The generation has 16 bits, so the references stay distinct up to 16 × 65536 = 1048576
  // kids; beyond that they would repeat.
  for (std::size_t i = 0; i < inner; ++i)
    kids.push_back(
        Object(ObjRef{static_cast<std::uint32_t>(3 + i % 16), static_cast<std::uint16_t>(i / 16)}));
  kids.push_back(Object(page_ref));
  Dict root;
  root.set("Type", Object::name("Pages"));
  root.set("Kids", Object(std::move(kids)));
  doc.set(1, 0, Object(std::move(root)));
  return doc;
}

TEST(PageTreeTest, WalkStopsAfterAMillionNodeVisits) {
  // The root and the page take one visit each, which leaves the cap minus 2 for the inner nodes.
  // One node more uses up the last visit, and the page, being the last kid, is no longer reached.
  const std::size_t within = folvex_organize::max_walk_nodes - 2;
  EXPECT_EQ(walked_numbers(wide_tree(within)).size(), 1u);
  EXPECT_EQ(walked_numbers(wide_tree(within + 1)).size(), 0u);
}

// Many inner nodes that all share one long "Kids" array of themselves: visiting each costs the
// whole array, so the work is bounded by the number of kid entries examined.
TEST(PageTreeTest, TreeSharingOneLongKidsArrayEndsQuickly) {
  // Each node offers all 20000 nodes as kids, and only ancestors are skipped, so an unbounded walk
  // would follow each order in which nodes can be chained. Three such nodes already make 3 + 6 + 6
  // = 15 visits below the root.
  constexpr std::uint32_t nodes = 20000;
  Document doc = Document::new_empty();
  Array kids;
  for (std::uint32_t i = 0; i < nodes; ++i)
    kids.push_back(Object(ObjRef{10 + i, 0}));
  doc.set(3, 0, Object(std::move(kids)));
  Dict node;
  node.set("Type", Object::name("Pages"));
  // The array is stored once, as object 3, and the nodes only refer to it. Written out in each
  // node it would come to 400 million entries.
  node.set("Kids", Object(ObjRef{3, 0}));
  doc.set(1, 0, Object(node));
  for (std::uint32_t i = 0; i < nodes; ++i)
    doc.set(10 + i, 0, Object(node));
  const auto pages = folvex_organize::walk(doc);
  // Reaching the bound is not an error: the walk still gives a list, empty here because no node is
  // a page.
  ASSERT_TRUE(pages.has_value());
  EXPECT_TRUE(pages->empty());
}

// The walk in its plainest form: pop an entry, skip it when it is its own ancestor, push every
// reference kid in reverse with a copy of the node's attributes and of its path. The library
// visits kids through frames instead; both must give the same list. None when the walk takes
// more than `budget` visits (shared subtrees multiply).
std::optional<PageList> reverse_push_walk(const Document &doc, ObjRef root, std::size_t budget) {
  PageList pages;
  struct Entry {
    ObjRef reference;
    Dict inherited;
    std::vector<ObjRef> path;
  };
  std::vector<Entry> stack = {{root, Dict{}, {}}};
  while (!stack.empty()) {
    // The entry is moved out before the pop destroys it, and the pushes further down may
    // reallocate the stack.
    auto [reference, inherited, path] = std::move(stack.back());
    stack.pop_back();
    // Compares whole references, while the object is fetched by number alone, so 5 1 R below 5 0 R
    // is visited once more before the path stops it. This comes before the budget, so skipped
    // entries cost nothing.
    if (std::find(path.begin(), path.end(), reference) != path.end())
      continue;
    // Tests the value before the decrement: a budget of 2 allows two visits and gives up on the
    // third. The wrapped value is never used, since the function returns at once.
    if (budget-- == 0)
      return std::nullopt;
    // Must come before the kids are pushed, because they copy this path and have to find this node
    // in it.
    path.push_back(reference);
    const auto object = doc.get(reference.num);
    const Dict *node = object->dict_or_stream_dict();
    if (!node)
      continue;
    // A value set here replaces the one from above, so the node nearest to the page wins. The page
    // itself passes through here too, which is how its own entries end up in the result.
    for (const char *key : {"Resources", "MediaBox", "CropBox", "Rotate"})
      if (const Object *value = node->get(key))
        inherited.set(key, *value);
    // "Pages" is never a page, even without "Kids", and "Page" is one even with them. With another
    // type or none, the absence of "Kids" makes it a page.
    const bool page =
        node->name("Type") != "Pages" && (!node->contains("Kids") || node->name("Type") == "Page");
    if (page) {
      pages.push_back({reference, inherited});
      continue;
    }
    const auto kids = node->get("Kids") ? doc.resolve(*node->get("Kids")) : nullptr;
    if (!kids || !kids->as_array())
      continue;
    // The stack gives back the last entry first, so kids A, B, C are pushed as C, B, A and A is
    // visited next. Its own kids then land above B, which keeps the list in document order. Kids
    // that are not references are dropped.
    for (auto it = kids->as_array()->rbegin(); it != kids->as_array()->rend(); ++it)
      if (const auto kid = it->as_ref())
        stack.push_back({*kid, inherited, path});
  }
  return pages;
}

TEST(PageTreeTest, WalkAgreesWithTheReversePushWalkOnRandomGraphs) {
  // The seed is fixed and the draws are reduced with % instead of a library distribution, so the
  // graphs are the same on each run.
  std::mt19937 random(20261215);
  int with_pages = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Document doc = Document::new_empty(); // 1: root, 2: catalog
    const std::uint32_t nodes = 2 + random() % 30;
    for (std::uint32_t n = 0; n < nodes; ++n) {
      // Number 2 is the catalog and is left alone: the nodes are 1, 3, 4 and so on.
      const std::uint32_t num = n == 0 ? 1 : 2 + n;
      Dict node;
      // The root is an inner node; the others any kind, pages most often.
      switch (n == 0 ? 2 : random() % 6) {
      // Of the six draws 0 and 5 give "Page", 1 and 2 give "Pages", 3 leaves the type out and 4
      // ends in "Other". The last two count as pages when they get no "Kids".
      case 0:
      case 5:
        node.set("Type", Object::name("Page"));
        break;
      case 1:
      case 2:
        node.set("Type", Object::name("Pages"));
        break;
      case 3:
        break;
      default:
        node.set("Type", Object::name("Other"));
      }
      // "Kids" is drawn without regard to the type, so pages with kids and inner nodes without
      // them both turn up.
      if (n == 0 || random() % 4 != 0) {
        Array kids;
        // The root gets 3 to 7 kids, the others 0 to 4, which may leave an empty array.
        for (std::uint32_t k = (n == 0 ? 3 : 0) + random() % 5; k > 0; --k) {
          // Runs one past the nodes on purpose or not, it yields kids that name nothing: with 4
          // nodes the objects are 1, 3, 4 and 5, while the targets 0 to 4 become 1, 3, 4, 5 and 6.
          // Target 0 points back at the root and makes loops.
          const std::uint32_t target = random() % (nodes + 1);
          // About one kid in eight is a plain number, which the walk has to ignore. Of the
          // references one in eight has generation 1, so it names the same object but does not
          // count as the same ancestor.
          kids.push_back(random() % 8 == 0
                             ? Object(7)
                             : Object(ObjRef{target == 0 ? 1 : 2 + target,
                                             static_cast<std::uint16_t>(random() % 8 == 0)}));
        }
        node.set("Kids", Object(std::move(kids)));
      }
      if (random() % 3 == 0)
        node.set("Rotate", Object(static_cast<std::int64_t>(random() % 4) * 90));
      if (random() % 4 == 0)
        node.set("MediaBox",
                 Object(Array{Object(0), Object(0),
                              Object(static_cast<std::int64_t>(random() % 999)), Object(9)}));
      doc.set(num, 0, Object(std::move(node)));
    }
    const auto expected = reverse_push_walk(doc, {1, 0}, 100000);
    if (!expected)
      continue; // too many shared subtrees for the plain walk
    const auto pages = folvex_organize::walk(doc);
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(*pages, *expected);
    // Counts only graphs with a list long enough for order and inheritance to matter.
    if (pages->size() >= 3)
      ++with_pages;
  }
  EXPECT_GE(with_pages, 50); // the graphs are not all trivial
}

TEST(PageTreeTest, LoopingCorpusTreeEnds) {
  const auto doc = open_corpus(folvex_testing::corpus_dir() / "qpdf" / "deep-pages.pdf");
  ASSERT_TRUE(doc.has_value());
  // Only the return of a list is checked, not its pages. A loop that was not cut would show as a
  // test that never ends.
  EXPECT_TRUE(folvex_organize::walk(*doc).has_value());
}

} // namespace
} // namespace folvex_organize_tests
