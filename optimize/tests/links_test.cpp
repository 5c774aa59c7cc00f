// Dead links and bookmark targets, the name tree walk, and unreferenced named destinations.
#include <gtest/gtest.h>

#include "folvex/optimize/links.h"
#include "optimize_test_support.h"

namespace {

using namespace folvex_optimize;
using namespace folvex_optimize_tests;

// Four pages (3, 4, 5, 6) under 2; the catalog (1) holds the extras.
Objects four_pages(const std::string &catalog_extra, const std::string &first_page_extra = "") {
  // Only object 3 takes the page extras, so annotations passed in always sit on the first page.
  Objects objects = {{1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"}};
  for (std::uint32_t n = 3; n <= 6; ++n)
    objects.push_back(
        {n, "<< /Type /Page /Parent 2 0 R " + (n == 3 ? first_page_extra : "") + " >>"});
  return objects;
}

// In the same order as /Kids, because a destination may name a page by its index: index 0 is
// object 3 and index 3 is object 6.
const std::vector<ObjRef> page_list = {{3, 0}, {4, 0}, {5, 0}, {6, 0}};

// A link goes when its target is neither a page in the list nor a known name. Links that leave the
// document, by URI or GoToR, are kept, since their target cannot be checked here, and so is a link
// with no destination at all.
TEST(OptimizeLinks, LinksWithDeadDestinationsAreDropped) {
  struct Case {
    const char *name;
    std::string link;  // the annotation dictionary's own entries
    // The same /Dest [3 /XYZ ...] is live with four pages and dead with three, as indexes count
    // from zero and must be below the length of the list.
    std::size_t pages; // how many of the four pages the list holds
    bool kept;
  } cases[] = {
      {"page reference", "/Dest [4 0 R /Fit]", 4, true},
      {"reference to a non-page", "/Dest [20 0 R /Fit]", 4, false},
      {"page number with another generation", "/Dest [4 1 R /Fit]", 4, false},
      {"page index within the count", "/Dest [3 /XYZ null null null]", 4, true},
      {"page index at the count", "/Dest [3 /XYZ null null null]", 3, false},
      {"negative page index", "/Dest [-1 /Fit]", 4, false},
      {"empty array", "/Dest []", 4, false},
      {"name in the catalog's dests", "/A << /S /GoTo /D /old >>", 4, true},
      {"string in the name tree", "/A << /S /GoTo /D (chap1) >>", 4, true},
      {"unknown name", "/A << /S /GoTo /D (chap9) >>", 4, false},
      {"dest wins over action", "/Dest [4 0 R /Fit] /A << /S /GoTo /D (chap9) >>", 4, true},
      {"web link", "/A << /S /URI /URI (https://example.org) >>", 4, true},
      {"remote go-to", "/A << /S /GoToR /F (x.pdf) /D (nowhere) >>", 4, true},
      {"no destination", "", 4, true},
      {"dangling reference", "/Dest 99 0 R", 4, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Object 10 is the link under test. Object 11 is a text annotation with a dead destination
    // that must survive, 20 is an object that exists but is no page, and 30 is the name tree,
    // holding just chap1. Object 99 is left undefined for the dangling case.
    Document doc =
        open_text(with(four_pages("/Dests << /old [3 0 R /Fit] >> /Names << /Dests 30 0 R >>",
                                  "/Annots [10 0 R 11 0 R]"),
                       {{10, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] " + c.link + " >>"},
                        {11, "<< /Type /Annot /Subtype /Text /Dest [] >>"},
                        {20, "<< /Type /Font >>"},
                        {30, "<< /Names [(chap1) [5 0 R /Fit]] >>"}}));
    // Shortens the list handed to remove_invalid, not the document's page tree, so the list alone
    // decides which pages count. c.pages must not exceed four.
    const std::vector<ObjRef> pages(page_list.begin(), page_list.begin() + c.pages);
    auto removed = links::remove_invalid(doc, pages);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->links, c.kept ? 0u : 1u);
    const Array &annots = *dict_at(doc, 3).get("Annots")->as_array();
    // Another kind of annotation is kept whatever its destination.
    EXPECT_EQ(annots.back(), Object(ObjRef{11, 0}));
    EXPECT_EQ(annots.size(), c.kept ? 2u : 1u);
  }
}

// The shared array in object 9 is left as it was, and the filtered copy is written into the page
// itself, so another holder of object 9 would see no change.
TEST(OptimizeLinks, IndirectAnnotsBecomeADirectArray) {
  Document doc = open_text(
      with(four_pages("", "/Annots 9 0 R"), {{9, "[10 0 R 11 0 R]"},
                                             {10, "<< /Subtype /Link /Dest [-1 /Fit] >>"},
                                             {11, "<< /Subtype /Link /Dest [4 0 R /Fit] >>"}}));
  auto removed = links::remove_invalid(doc, page_list);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->links, 1u);
  EXPECT_EQ(*dict_at(doc, 3).get("Annots"), Object(Array{Object(ObjRef{11, 0})}));
  EXPECT_FALSE(doc.edits.contains(9));
}

TEST(OptimizeLinks, BookmarksLoseOnlyDeadTargetsAndCyclesEnd) {
  // The outline has two loops: 42 leads back to 41 through /Next, and 43 does so through /First.
  // The walk must remember the items it has visited, or it would not end.
  Document doc = open_text(with(
      four_pages("/Outlines 40 0 R"),
      {{40, "<< /Type /Outlines /First 41 0 R >>"},
       {41, "<< /Title (live) /Dest [3 0 R /Fit] /Next 42 0 R /First 43 0 R >>"},
       {42,
        "<< /Title (dead) /Dest [99 0 R /Fit] /A << /S /GoTo /D [99 0 R /Fit] >> /Next 41 0 R >>"},
       {43, "<< /Title (dead child) /A << /S /GoTo /D (gone) >> /First 41 0 R >>"}}));
  auto removed = links::remove_invalid(doc, page_list);
  ASSERT_TRUE(removed);
  // Counts bookmarks, not entries: 42 loses both /Dest and /A but adds one, and 43 adds the other.
  EXPECT_EQ(removed->bookmarks, 2u);
  // A live bookmark is not even rewritten, so it leaves no edit behind.
  EXPECT_FALSE(doc.edits.contains(41));
  for (std::uint32_t n : {42u, 43u}) {
    EXPECT_FALSE(dict_at(doc, n).contains("Dest"));
    EXPECT_FALSE(dict_at(doc, n).contains("A"));
    EXPECT_TRUE(dict_at(doc, n).contains("Title"));
  }
  // The items stay in the outline with their titles and links to each other; taking one out would
  // also cut off what follows it.
  EXPECT_TRUE(dict_at(doc, 42).contains("Next"));
}

// A name tree whose only leaf lies `depth` levels below the root (object 30).
Objects deep_tree(std::size_t depth) {
  // Objects 30 to 29 + depth are inner nodes with one child each, and the leaf is object 30 +
  // depth. Depth 64 puts it at object 94.
  Objects objects;
  for (std::size_t level = 0; level < depth; ++level)
    objects.push_back(
        {static_cast<std::uint32_t>(30 + level), fmt::format("<< /Kids [{} 0 R] >>", 31 + level)});
  objects.push_back({static_cast<std::uint32_t>(30 + depth), "<< /Names [(deep) [4 0 R /Fit]] >>"});
  return objects;
}

TEST(OptimizeLinks, NameTreeWalkStopsAtCyclesAndDepth) {
  Document cyclic = open_text(with(four_pages(""), {{30, "<< /Kids [31 0 R] >>"},
                                                    {31, "<< /Kids [30 0 R 32 0 R] >>"},
                                                    {32, "<< /Names [(a) 1 (b) 2 3] >>"}}));
  const auto entries = links::tree_entries(cyclic, Object(ObjRef{30, 0}));
  // The leaf lists (a) 1, (b) 2 and a last 3 with no partner, which is dropped. Meeting object 30
  // again ends that branch but does not set cut_short, since nothing was left unread.
  ASSERT_EQ(entries.entries.size(), 2u);
  EXPECT_EQ(entries.entries[0].first, "a");
  EXPECT_FALSE(entries.cut_short);

  // A leaf 64 levels below the root is still read; at 65 it is not, and cut_short tells the caller
  // that the list of names is incomplete.
  for (const auto &[depth, seen] : {std::pair{64, true}, std::pair{65, false}}) {
    SCOPED_TRACE(depth);
    Document doc = open_text(with(four_pages(""), deep_tree(depth)));
    const auto deep = links::tree_entries(doc, Object(ObjRef{30, 0}));
    EXPECT_EQ(deep.entries.size(), seen ? 1u : 0u);
    EXPECT_EQ(deep.cut_short, !seen);
  }
}

// Names the walk could not reach still work in a viewer: links to them are not judged.
TEST(OptimizeLinks, LinksIntoTooDeepANameTreeAreKept) {
  // At 70 levels the leaf is past the limit of 64, so (deep) is not found even though the tree
  // holds it. The second link has an explicit dead target, which can be judged without the tree.
  Document doc = open_text(
      with(with(four_pages("/Names << /Dests 30 0 R >>", "/Annots [10 0 R 11 0 R]"), deep_tree(70)),
           {{10, "<< /Subtype /Link /A << /S /GoTo /D (deep) >> >>"},
            {11, "<< /Subtype /Link /Dest [-1 /Fit] >>"}}));
  auto removed = links::remove_invalid(doc, page_list);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->links, 1u); // only the explicit dead destination
  auto dests = links::remove_unreferenced_dests(doc);
  ASSERT_TRUE(dests);
  EXPECT_EQ(*dests, 0u); // a tree read in part is left as it is
}

// Four names exist: a, b and c in the tree and old in the catalog's /Dests, so the removed counts
// are out of four. With a and b referenced, c and old go. A name object such as /a keeps the
// string key (a) as well, and a GoToR name counts as a reference too.
TEST(OptimizeLinks, UnreferencedNamesAreRemoved) {
  struct Case {
    const char *name;
    std::string referencing; // object 10's text
    std::size_t removed;
    // An empty list stands for a tree that was not rewritten, so a tree rewritten with no names
    // left needs a marker of its own, "__empty".
    std::vector<std::string> tree_after; // empty: the tree is untouched
  } cases[] = {
      {"b and a referenced",
       "<< /Subtype /Link /Dest (b) /A << /S /GoTo /D /a >> >>",
       2,
       {"a", "b"}},
      {"all referenced",
       "[<< /Dest (a) >> << /Dest (b) >> << /Dest (c) >> << /Dest /old >>]",
       0,
       {}},
      {"nothing referenced", "<< /Subtype /Link /Dest [3 0 R /Fit] >>", 4, {"__empty"}},
      {"remote go-to keeps a name", "<< /S /GoToR /F (x.pdf) /D (c) >>", 3, {"c"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The leaves hold c, b and then a, out of order and over two nodes, so the expected a, b shows
    // that the new tree is sorted and merged. Object 10 hangs from the catalog's /Extra entry, not
    // from a page, so references are looked for beyond annotations.
    Document doc =
        open_text(with(four_pages("/Names 20 0 R /Dests << /old [3 0 R /Fit] >> /Extra 10 0 R"),
                       {{10, c.referencing},
                        {20, "<< /Dests 30 0 R >>"},
                        {30, "<< /Kids [31 0 R 32 0 R] >>"},
                        {31, "<< /Names [(c) [3 0 R /Fit] (b) [4 0 R /Fit]] >>"},
                        {32, "<< /Names [(a) 33 0 R] >>"},
                        {33, "[5 0 R /Fit]"}}));
    auto removed = links::remove_unreferenced_dests(doc);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, c.removed);
    // The object number tells the two outcomes apart: 30 means the old tree is still in use, any
    // other number means a new one was written.
    const auto root = dict_at(doc, 20).get("Dests")->as_ref();
    ASSERT_TRUE(root);
    if (c.tree_after.empty()) {
      EXPECT_EQ(root->num, 30u);
      continue;
    }
    EXPECT_NE(root->num, 30u);
    const Dict &node = dict_at(doc, root->num);
    // A single entry means that the new root is itself the leaf, with /Names and no /Kids.
    EXPECT_EQ(node.size(), 1u);
    const Array &names = *node.get("Names")->as_array();
    std::vector<std::string> got;
    // Keys and values alternate in /Names, so a step of two collects the keys alone.
    for (std::size_t i = 0; i < names.size(); i += 2)
      got.push_back(names[i].as_string()->bytes);
    if (c.tree_after[0] == "__empty")
      EXPECT_TRUE(got.empty());
    else
      EXPECT_EQ(got, c.tree_after);
    // With a sorted first, index 1 is its value. It must still be the reference to object 33, not
    // a copy of the array found there.
    if (c.tree_after[0] == "a")
      EXPECT_EQ(names[1], Object(ObjRef{33, 0})); // values are kept as written
  }
}

} // namespace
