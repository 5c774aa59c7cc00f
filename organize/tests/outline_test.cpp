// Bookmarks: listing with pages and continuation, the edits with their index paths, recounting,
// and trees from headings, checked in memory and against qpdf's reading of the saved outline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/organize/outline.h"
#include "organize_test_support.h"
#include "qpdf_json.h"

namespace folvex_organize_tests {
namespace {

namespace outline = folvex_organize::outline;
using outline::IndexPath;
using outline::OutlineEntry;

// The title is set between parentheses unescaped, so it has to be valid inside a PDF string as it
// stands; the links are raw dictionary entries placed before the closing brackets.
std::string item(const std::string &title, const std::string &links) {
  return fmt::format("<< /Title ({}) {} >>", title, links);
}

// Three pages (10 to 12); bookmarks A (open, kids A1 and A2), B (closed, kid B1) and C.
std::vector<std::pair<std::uint32_t, std::string>> outline_objects() {
  // The root's Count of 5 covers the items on show: A, A1, A2, B and C. B's -1 hides B1, so B1 is
  // not in it. The destinations differ on purpose: A and A1 name a page object, A2 gives the page
  // index 2, B goes through a GoTo action, C through the name tree, and B1 uses a name that leads
  // back to itself.
  return {
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests 40 0 R >> >>"},
      {2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 >>"},
      {10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
      {11, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
      {12, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
      {20, "<< /Type /Outlines /First 21 0 R /Last 23 0 R /Count 5 >>"},
      {21, item("A", "/Parent 20 0 R /Next 22 0 R /First 24 0 R /Last 25 0 R /Count 2 "
                     "/Dest [10 0 R /Fit]")},
      {22, item("B", "/Parent 20 0 R /Prev 21 0 R /Next 23 0 R /First 26 0 R /Last 26 0 R "
                     "/Count -1 /A << /S /GoTo /D [12 0 R /Fit] >>")},
      {23, item("C", "/Parent 20 0 R /Prev 22 0 R /Dest (named)")},
      {24, item("A1", "/Parent 21 0 R /Next 25 0 R /Dest [11 0 R /Fit]")},
      {25, item("A2", "/Parent 21 0 R /Prev 24 0 R /Dest [2 /Fit]")},
      {26, item("B1", "/Parent 22 0 R /Dest (loop)")},
      {40, "<< /Names [(loop) (loop) (named) [12 0 R /XYZ 0 0 0]] >>"},
  };
}

// Builds a new document on every call, so a test can edit its copy without touching another's.
Document outline_doc() { return open_objects(outline_objects()); }

// Gives each item as its index path and title, for example "0.1:A2" for the second child of the
// first bookmark. The limit of 100 items is far above what these tests build, so nothing is cut
// off.
std::vector<std::string> titles(const Document &doc) {
  std::vector<std::string> out;
  for (const auto &b : outline::list(doc, 16, 0, 100).bookmarks)
    out.push_back(fmt::format("{}:{}", fmt::join(b.path, "."), b.title));
  return out;
}

// The object must exist and be a dictionary or a stream, because the lookup is dereferenced
// unchecked. None means either that there is no Count or that it is not an integer.
std::optional<std::int64_t> count_of(const Document &doc, std::uint32_t num) {
  const Object *count = doc.get(num)->dict_or_stream_dict()->get("Count");
  return count ? count->as_int() : std::nullopt;
}

TEST(OutlineTest, ListsInReadingOrderWithPages) {
  const Document doc = outline_doc();
  const auto listing = outline::list(doc, 16, 0, 100);
  // This has to stop the test on a mismatch, since the loop below indexes the bookmarks by
  // position.
  ASSERT_EQ(listing.bookmarks.size(), 6u);
  EXPECT_FALSE(listing.next_offset);
  struct Want {
    IndexPath path;
    std::string title;
    std::optional<std::size_t> page;
    bool open;
  };
  // Pages are zero-based, so object 12 is page 2 for A2, B and C although each reaches it in a
  // different way. B1 has no page because its name only resolves to itself, yet it is still
  // listed. Items without children, such as A1, report open as false, and so does B with its
  // negative Count.
  const std::vector<Want> wanted = {
      {{0}, "A", 0, true},     {{0, 0}, "A1", 1, false}, {{0, 1}, "A2", 2, false},
      {{1}, "B", 2, false},    {{1, 0}, "B1", std::nullopt, false}, {{2}, "C", 2, false},
  };
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(wanted[i].title);
    const auto &b = listing.bookmarks[i];
    EXPECT_EQ(b.path, wanted[i].path);
    EXPECT_EQ(b.title, wanted[i].title);
    EXPECT_EQ(b.page, wanted[i].page);
    EXPECT_EQ(b.open, wanted[i].open);
  }
}

TEST(OutlineTest, DepthOffsetAndLimit) {
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>"},
      {2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"},
      {10, "<< /Type /Page /Parent 2 0 R >>"},
      {20, "<< /Type /Outlines /First 21 0 R >>"},
  };
  // Six top-level items; the first has a child, and the last one's Next loops to the first.
  for (std::uint32_t i = 0; i < 6; ++i)
    objects.push_back({21 + i, fmt::format("<< /Title (T{}) /Next {} 0 R {} >>", i,
                                           i < 5 ? 22 + i : 21, i == 0 ? "/First 30 0 R" : "")});
  // The title starts with an octal escape for a zero byte and has blanks on both sides; the
  // listing is expected to give plain "Chapter 1" further down.
  objects.push_back({30, "<< /Title (\\000 Chapter 1 ) >>"});
  const Document doc = open_objects(objects);

  // Depth 0 stops at the top level, so the child of T0 is left out and every path has one index.
  const auto top = outline::list(doc, 0, 0, 100);
  ASSERT_EQ(top.bookmarks.size(), 6u) << "the loop back to the first item ends the level";
  for (const auto &b : top.bookmarks)
    EXPECT_EQ(b.path.size(), 1u);
  // Skipping two and taking three gives T2, T3 and T4. T5 is still to come, so the next offset is
  // 2 + 3 = 5.
  const auto page = outline::list(doc, 0, 2, 3);
  ASSERT_EQ(page.bookmarks.size(), 3u);
  EXPECT_EQ(page.bookmarks.front().title, "T2");
  EXPECT_EQ(page.next_offset, std::optional<std::size_t>(5));
  // Three items from offset 3 end exactly at T5, the last one, so a full page alone must not
  // produce a next offset.
  const auto last = outline::list(doc, 0, 3, 3);
  EXPECT_EQ(last.bookmarks.size(), 3u);
  EXPECT_FALSE(last.next_offset);
  // An edit of the top level chains it afresh: qpdf then lists every item once.
  Document edited = open_objects(objects);
  // Index 6 equals the number of top-level items, so T6 goes last. T5's Next pointed back to T0
  // before the edit and has to lead to T6 now, or T6 could not be reached along the chain.
  ASSERT_TRUE(outline::add_bookmark(edited, IndexPath{}, 6, "T6", 0));
  folvex_testing::TempDir dir;
  const auto path = save(edited, dir);
  expect_qpdf_clean(path);
  const json::Value read = qpdf_json(path, "outlines");
  ASSERT_TRUE(read.array());
  std::vector<std::string> read_titles;
  for (const auto &entry : *read.array())
    read_titles.push_back(text_of(entry.find("title")));
  EXPECT_EQ(read_titles, (std::vector<std::string>{"T0", "T1", "T2", "T3", "T4", "T5", "T6"}));

  // With one level below the top, T0's child comes straight after T0 and before T1, so a limit of
  // two returns the parent and its child.
  const auto deep = outline::list(doc, 1, 0, 2);
  ASSERT_EQ(deep.bookmarks.size(), 2u);
  EXPECT_EQ(deep.bookmarks[1].title, "Chapter 1");
  EXPECT_EQ(deep.bookmarks[1].path, (IndexPath{0, 0}));
}

TEST(OutlineTest, NamedDestinationsWithinEightSteps) {
  // A chain of names n0 -> n1 -> ... -> n8 -> [page 11].
  std::string names;
  // Gives the pairs n0 to n1 up to n7 to n8. With one digit each the names are already in sorted
  // order, as a name tree requires.
  for (int i = 0; i < 8; ++i)
    names += fmt::format("(n{}) (n{}) ", i, i + 1);
  names += "(n8) [11 0 R /Fit]";
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests << /Names [" + names +
              "] >> >> >>"},
      {2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>"},
      {10, "<< /Type /Page /Parent 2 0 R >>"},
      {11, "<< /Type /Page /Parent 2 0 R >>"},
      {20, "<< /Type /Outlines /First 21 0 R >>"},
      {21, "<< /Title (eight steps) /Dest (n1) /Next 22 0 R >>"},
      {22, "<< /Title (nine steps) /Dest (n0) >>"},
  };
  const Document doc = open_objects(objects);
  const auto listing = outline::list(doc, 0, 0, 10);
  ASSERT_EQ(listing.bookmarks.size(), 2u);
  // Starting at n1, eight lookups (n1 to n8) reach the page array for object 11, which is page
  // index 1. Starting at n0 takes a ninth lookup, so that bookmark stays in the listing but has no
  // page.
  EXPECT_EQ(listing.bookmarks[0].page, std::optional<std::size_t>(1));
  EXPECT_FALSE(listing.bookmarks[1].page);
}

TEST(OutlineTest, EditsGiveTheirPaths) {
  struct Case {
    const char *what;
    // Each edit is a function of the document so that the loop can run it on a new copy and
    // compare the tree before and after.
    std::function<outline::Result<IndexPath>(Document &)> edit;
    std::optional<IndexPath> path; // none: the edit fails
    std::string message;
    std::vector<std::string> after;
  };
  // Index 99 is clamped to the end of A's two children, giving [0, 2]. In the move under C, the
  // target path [2] is read before A is taken out; C then slides to position 1, so the returned
  // path is [1, 0] and A brings its children along. Messages count pages from one, so page index 3
  // is reported as page 4, while bookmark paths stay zero-based.
  const std::vector<Case> cases = {
      {"add at 99 appends", [](Document &d) { return outline::add_bookmark(d, IndexPath{0}, 99, "New", 0); },
       IndexPath{0, 2}, "", {"0:A", "0.0:A1", "0.1:A2", "0.2:New", "1:B", "1.0:B1", "2:C"}},
      {"add first at the top", [](Document &d) { return outline::add_bookmark(d, IndexPath{}, 0, "Top", 1); },
       IndexPath{0}, "", {"0:Top", "1:A", "1.0:A1", "1.1:A2", "2:B", "2.0:B1", "3:C"}},
      {"move into itself", [](Document &d) { return outline::move_bookmark(d, IndexPath{0}, IndexPath{0, 1}, 0); },
       std::nullopt, "a bookmark cannot be moved inside itself", {}},
      {"move under a later sibling", [](Document &d) { return outline::move_bookmark(d, IndexPath{0}, IndexPath{2}, 0); },
       IndexPath{1, 0}, "", {"0:B", "0.0:B1", "1:C", "1.0:A", "1.0.0:A1", "1.0.1:A2"}},
      {"a path past the bookmarks", [](Document &d) { return outline::move_bookmark(d, IndexPath{0, 7}, IndexPath{}, 0); },
       std::nullopt, "there is no bookmark at [0, 7]", {}},
      {"a title of blanks", [](Document &d) { return outline::add_bookmark(d, IndexPath{}, 0, "  ", 0); },
       std::nullopt, "the title must not be empty", {}},
      {"a page past the end", [](Document &d) { return outline::add_bookmark(d, IndexPath{}, 0, "X", 3); },
       std::nullopt, "page 4 does not exist", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = outline_doc();
    // Taken before the edit so that a refused one can be shown to leave the tree as it was.
    const auto before = titles(doc);
    const auto done = c.edit(doc);
    // For a refusal only the message and the unchanged titles count; the rest of the loop body
    // reads the result's value and must be skipped.
    if (!c.path) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().message(), c.message);
      EXPECT_EQ(titles(doc), before);
      continue;
    }
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(*done, *c.path);
    EXPECT_EQ(titles(doc), c.after);
  }
}

TEST(OutlineTest, AddingUnderAClosedBookmarkOpensIt) {
  Document doc = outline_doc();
  // B starts closed with one hidden child, which the negative sign expresses.
  ASSERT_EQ(count_of(doc, 22), -1);
  ASSERT_TRUE(outline::add_bookmark(doc, IndexPath{1}, 0, "B0", 0));
  // The sign turns positive and the count covers both children, B0 and the old B1.
  EXPECT_EQ(count_of(doc, 22), 2);
  // The root grows by two for one added item, from 5 to 7, because opening B also brings B1 into
  // view.
  EXPECT_EQ(count_of(doc, 20), 7); // A, A1, A2, B, B0, B1, C
}

TEST(OutlineTest, DeletingTheOnlyChildClearsTheParentsLinks) {
  Document doc = outline_doc();
  // Path [1, 0] is B1, the only child of B.
  ASSERT_TRUE(outline::delete_bookmark(doc, IndexPath{1, 0}));
  const Dict *b = doc.get(22)->as_dict();
  // First and Last would otherwise still point at the removed item, and a Count on an item without
  // children would describe nothing.
  EXPECT_FALSE(b->contains("First"));
  EXPECT_FALSE(b->contains("Last"));
  EXPECT_FALSE(b->contains("Count"));
  // B1 was hidden under a closed parent and so never counted at the root; removing it leaves 5.
  EXPECT_EQ(count_of(doc, 20), 5);
}

TEST(OutlineTest, RenameAndSetPage) {
  Document doc = outline_doc();
  // A tab counts as blank too, so this title is refused just like one of spaces.
  ASSERT_FALSE(outline::rename_bookmark(doc, IndexPath{0}, " \t"));
  // The title holds a letter outside ASCII, so it has to survive being stored as a PDF text string
  // and decoded again by the listing.
  ASSERT_TRUE(outline::rename_bookmark(doc, IndexPath{0}, "Über"));
  EXPECT_EQ(titles(doc).front(), "0:Über");
  ASSERT_TRUE(outline::set_bookmark_page(doc, IndexPath{1}, 0));
  const Dict *b = doc.get(22)->as_dict();
  // B reached its page through an action. An item may not carry both A and Dest, so setting the
  // page has to drop the action.
  EXPECT_FALSE(b->contains("A"));
  EXPECT_EQ(*b->get("Dest"), Object(outline::go_to(ObjRef{10, 0})));
}

// Bookmark edits saved and read back by qpdf: the same tree, and the open state of each item.
TEST(OutlineTest, EditedOutlineReadsBackInQpdf) {
  // After the next three edits A holds C and A1, and B holds B1 and B2. Adding B2 opens B; moving
  // C to the front of A pushes A1 and A2 back by one, which is why the deletion of A2 uses the
  // path [0, 2].
  Document doc = outline_doc();
  ASSERT_TRUE(outline::add_bookmark(doc, IndexPath{1}, 1, "B2", 1));
  ASSERT_TRUE(outline::move_bookmark(doc, IndexPath{2}, IndexPath{0}, 0));
  ASSERT_TRUE(outline::delete_bookmark(doc, IndexPath{0, 2}));
  // The edits keep the counts themselves, so a full recount has to agree with them; the numbers at
  // the end of the test hold after both.
  ASSERT_TRUE(outline::recount(doc));
  folvex_testing::TempDir dir;
  const auto path = save(doc, dir, /*object_streams=*/false);
  expect_qpdf_clean(path);

  // Flatten qpdf's tree the way our listing is ordered.
  std::vector<std::string> read;
  // Each entry pairs a node with its indentation. The nodes are pointers into the JSON value
  // declared next, which must stay alive and unchanged during the walk.
  std::vector<std::pair<const json::Value *, std::string>> stack;
  const json::Value outlines = qpdf_json(path, "outlines");
  ASSERT_TRUE(outlines.array());
  // Pushed in reverse so that the first sibling is popped first. Children pushed later come off
  // before the next sibling, which gives reading order.
  for (auto it = outlines.array()->rbegin(); it != outlines.array()->rend(); ++it)
    stack.push_back({&*it, ""});
  std::vector<std::size_t> positions;
  while (!stack.empty()) {
    // The pair is copied, not bound by reference, because the pop on the next line destroys the
    // stack's element.
    const auto [node, prefix] = stack.back();
    stack.pop_back();
    const json::Array *kids = node->find("kids")->array();
    const bool open = node->find("open")->boolean() && *node->find("open")->boolean();
    // The plus sign is added only to items with children, since our listing reports a childless
    // item as not open whatever qpdf says about it.
    read.push_back(prefix + text_of(node->find("title")) + (open && !kids->empty() ? "+" : ""));
    for (auto it = kids->rbegin(); it != kids->rend(); ++it)
      stack.push_back({&*it, prefix + " "});
  }
  // qpdf shows an item with kids as open when its Count is positive.
  std::vector<std::string> ours;
  // The indentation is one space for each level below the top: A1 at [0, 1] gets one space, A at
  // [0] none.
  for (const auto &b : outline::list(doc, 16, 0, 100).bookmarks)
    ours.push_back(std::string(b.path.size() - 1, ' ') + b.title + (b.open ? "+" : ""));
  EXPECT_EQ(read, ours);
  EXPECT_EQ(ours, (std::vector<std::string>{"A+", " C", " A1", "B+", " B1", " B2"}));
  // All six items are on show, as both A and B are open with two children each.
  EXPECT_EQ(count_of(doc, 20), 6);
  EXPECT_EQ(count_of(doc, 21), 2);
  EXPECT_EQ(count_of(doc, 22), 2);
}

TEST(OutlineTest, RecountWalksALoopOnce) {
  // Three links run in circles: b's Next returns to a, a1's Next points to itself, and a1's First
  // leads back up to a. Counting each item once is what lets the recount end.
  Document doc = open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>"},
      {2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"},
      {10, "<< /Type /Page /Parent 2 0 R >>"},
      {20, "<< /Type /Outlines /First 21 0 R /Count 99 >>"},
      {21, "<< /Title (a) /Next 22 0 R /First 23 0 R /Count 1.5 >>"},
      {22, "<< /Title (b) /Next 21 0 R /Count 3 >>"},
      {23, "<< /Title (a1) /Next 23 0 R /First 21 0 R >>"},
  });
  ASSERT_TRUE(outline::recount(doc));
  EXPECT_EQ(count_of(doc, 20), 2) << "a is closed (a count with a fraction), b has no children";
  // The fractional count does not mark a as open, so its single child a1 is counted as hidden and
  // written as -1.
  EXPECT_EQ(count_of(doc, 21), -1);
  // The old Count of 3 on b is removed, because b has no children at all.
  EXPECT_FALSE(count_of(doc, 22));
  EXPECT_FALSE(count_of(doc, 23));
}

TEST(OutlineTest, TreeFromHeadingsNestsByLevel) {
  Document doc = outline_doc();
  // The last field is the heading level. H2.x jumps from level 1 to level 3 and is expected
  // directly under H2, with no filler item for the skipped level.
  const std::vector<OutlineEntry> entries = {
      {"H1", 0, ObjRef{90, 0}, 1}, {"H1.1", 1, std::nullopt, 2}, {"H1.2", 1, std::nullopt, 2},
      {"H2", 2, std::nullopt, 1},  {"H2.x", 2, std::nullopt, 3},
  };
  const auto done = outline::add_bookmark_tree(doc, "Untitled", entries);
  ASSERT_TRUE(done) << done.error().message();
  // The new tree goes in front of the existing bookmarks under one wrapper item, so A moves from 0
  // to 1.
  EXPECT_EQ(*done, IndexPath{0});
  const auto listed = titles(doc);
  // The first seven lines cover the wrapper, its five headings and A; the old bookmarks after that
  // are of no interest here.
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 7),
            (std::vector<std::string>{"0:Untitled", "0.0:H1", "0.0.0:H1.1", "0.0.1:H1.2", "0.1:H2",
                                      "0.1.0:H2.x", "1:A"}));
  const auto listing = outline::list(doc, 16, 0, 100);
  // Positions 1 and 2 of the listing are H1 and H1.1. Only H1 was given a structure element, so
  // only it may have an SE entry.
  const Dict *h1 = doc.get(listing.bookmarks[1].item.num)->as_dict();
  EXPECT_EQ(*h1->get("SE"), Object(ObjRef{90, 0}));
  EXPECT_FALSE(doc.get(listing.bookmarks[2].item.num)->as_dict()->contains("SE"));
  // Everything under the wrapper starts open, so its count takes in all five headings, not just H1
  // and H2.
  EXPECT_EQ(count_of(doc, listing.bookmarks[0].item.num), 5);
  // Five items were on show before; the wrapper and its five headings add six.
  EXPECT_EQ(count_of(doc, 20), 5 + 6);

  Document single = outline_doc();
  const std::vector<OutlineEntry> one = {{"Only", 0, std::nullopt, 1}};
  ASSERT_TRUE(outline::add_bookmark_tree(single, "Untitled", one));
  // A limit of two is enough to fetch the wrapper and the one heading below it. The wrapper is
  // kept even for a single heading, and the heading itself has no Count.
  const auto top = outline::list(single, 16, 0, 2).bookmarks;
  EXPECT_EQ(count_of(single, top[0].item.num), 1);
  EXPECT_FALSE(count_of(single, top[1].item.num));
  EXPECT_EQ(count_of(single, 20), 5 + 2);

  Document none = outline_doc();
  // An empty list is refused instead of leaving a wrapper with nothing in it.
  const auto refused = outline::add_bookmark_tree(none, "Untitled", {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "this document has no tagged headings to make bookmarks from");
}

// A corpus outline listed as qpdf lists it: the same titles in the same order, the same pages.
TEST(OutlineTest, CorpusOutlineMatchesQpdf) {
  const auto path = folvex_testing::corpus_dir() / "qpdf/hybrid-xref.pdf";
  auto doc = open_corpus(path);
  ASSERT_TRUE(doc);
  std::vector<std::string> read;
  std::vector<const json::Value *> stack;
  const json::Value outlines = qpdf_json(path, "outlines");
  ASSERT_TRUE(outlines.array());
  for (auto it = outlines.array()->rbegin(); it != outlines.array()->rend(); ++it)
    stack.push_back(&*it);
  // Walks depth first like the previous qpdf comparison, but without indentation, so only order,
  // titles and pages are compared and not the nesting.
  while (!stack.empty()) {
    const json::Value *node = stack.back();
    stack.pop_back();
    // qpdf counts this position from one and gives null when there is no page; subtracting one
    // matches our zero-based index, and -1 stands for no page on both sides.
    const json::Value *page = node->find("destpageposfrom1");
    read.push_back(fmt::format("{}@{}", text_of(node->find("title")),
                               page && !page->is_null() ? page->number() - 1 : -1));
    const json::Array *kids = node->find("kids")->array();
    for (auto it = kids->rbegin(); it != kids->rend(); ++it)
      stack.push_back(&*it);
  }
  std::vector<std::string> ours;
  // The depth and limit are set high so that neither cuts the listing short. The page index is
  // cast to double so that it prints the same way as the JSON number.
  for (const auto &b : outline::list(*doc, 64, 0, 1000).bookmarks)
    ours.push_back(fmt::format("{}@{}", b.title, b.page ? static_cast<double>(*b.page) : -1.0));
  // Two empty lists would compare equal, so the test first makes sure that there is something to
  // compare.
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(ours, read);
}

} // namespace
} // namespace folvex_organize_tests
