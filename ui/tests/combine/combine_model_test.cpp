// The Combine tab's model against tables of cases: page choice, natural order, sorting, moves,
// parts and their range texts, the history, the page's actions, the blocker and names.
#include <gtest/gtest.h>

#include "folvex/ui/app.h"
#include "folvex/ui/combine/combine_ago.h"
#include "folvex/ui/combine/list_model.h"
#include "folvex/ui/combine/page_model.h"
#include "combine/row_facts.h"

namespace {

using namespace folvex_ui::combine_ui;
using folvex_ui::FolvexApp;

// The id does three jobs: it is the row's id, the origin that marks which input the row comes
// from, and the length of its buffer. Size sorting and byte totals below follow from that: rows
// with ids 0, 1 and 2 add up to 3 bytes. Tests that need two pieces of one input, or two inputs of
// one length, overwrite the fields afterwards.
CombineFile file_of(std::string name, std::size_t pages, std::uint64_t id,
                    std::string range = "") {
  CombineFile f;
  f.name = std::move(name);
  f.pages = pages;
  f.id = f.origin = id;
  f.range = std::move(range);
  f.bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_cos::bytes::Buffer(id));
  return f;
}

std::vector<std::string> names(const FolvexApp& app) {
  std::vector<std::string> out;
  for (const auto& f : app.combine_files) out.push_back(f.name);
  return out;
}

// Rows are named one above their id, so the file called "3" has id 2, and each has three pages.
// Keep the two apart when reading the cases: selections and focus hold ids, while the expected
// orders hold names.
FolvexApp staged_app(std::size_t count) {
  auto app = FolvexApp::make();
  for (std::size_t i = 0; i < count; ++i)
    app.combine_files.push_back(file_of(std::to_string(i + 1), 3, i));
  // Ids 0 to count - 1 are taken by the rows above, so the next one handed out has to start at
  // count or a new piece would share an id with an existing row.
  app.combine.next_id = count;
  app.show_combine();
  return app;
}

// A good check holds the number of pages taken and the zero-based first page: "3-1" gives {3, 2},
// three pages starting from index 2. A blank text means the whole file, even one of no pages, but
// a lone comma is an error because something was typed and it selects nothing. Pages come back in
// the order written, so "3-1" yields 2, 1, 0.
TEST(CombineModel, CheckedRangeAndPagesTakenReadTheRangeText) {
  struct Case {
    std::string range;
    std::size_t pages;
    RangeCheck check;
    std::optional<std::vector<std::size_t>> taken;
  };
  using P = std::pair<std::size_t, std::size_t>;
  const std::vector<Case> cases = {
      {"", 5, P{5, 0}, std::vector<std::size_t>{0, 1, 2, 3, 4}},
      {"   ", 5, P{5, 0}, std::vector<std::size_t>{0, 1, 2, 3, 4}},
      {",", 5, std::unexpected(std::string("No pages selected")), std::nullopt},
      {"3-1", 5, P{3, 2}, std::vector<std::size_t>{2, 1, 0}},
      {"3-", 5, P{3, 2}, std::vector<std::size_t>{2, 3, 4}},
      {"0", 5, std::unexpected(std::string("page 0 is out of range (1\u20135)")), std::nullopt},
      {"x", 5, std::unexpected(std::string("\"x\" is not a page number or label")), std::nullopt},
      {"", 0, P{0, 0}, std::vector<std::size_t>{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    auto f = file_of("a.pdf", c.pages, 1, c.range);
    EXPECT_EQ(f.checked_range(), c.check);
    const auto taken = f.pages_taken();
    // Presence is compared before the values, and the values are read when both sides have one,
    // because dereferencing an empty optional is undefined.
    EXPECT_EQ(taken.has_value(), c.taken.has_value());
    if (taken && c.taken) EXPECT_EQ(*taken, *c.taken);
  }
  // The cache holds for the text it was made for and is replaced when the text changes.
  auto f = file_of("a.pdf", 5, 1, "2");
  // Page 2 of a five-page file gives {1, 1}. After the count drops to 1 the same text would be out
  // of range if it were read again, so the unchanged answer shows that the cache is keyed by the
  // text and not by the page count. Code that changes a file's page count can't count on the check
  // following it.
  EXPECT_EQ(f.checked_range(), (RangeCheck{P{1, 1}}));
  f.pages = 1;  // the cache answers while the text stays
  EXPECT_EQ(f.checked_range(), (RangeCheck{P{1, 1}}));
  f.range = "1";
  EXPECT_EQ(f.checked_range(), (RangeCheck{P{1, 0}}));
}

// The file's own note stays ahead of the warnings brought in by the assessment, and the page count
// is replaced by the assessed one, here 1 by 4. The auth stamp rises from one take to the next
// even across different files, so the later file's stamp is the greater.
TEST(CombineModel, TakeKeepsTheNoteFirstAndStampsAfresh) {
  auto f = file_of("a.pdf", 1, 1);
  f.note = "Includes unsaved changes";
  Assessed a;
  a.warnings = {"w1"};
  a.pages = 4;
  f.take(a, nullptr);
  const std::uint64_t first = f.auth;
  auto g = file_of("b.pdf", 1, 2);
  g.take(a, std::make_shared<const Secret>("pw"));
  EXPECT_GT(g.auth, first);
  EXPECT_EQ(f.warnings, (std::vector<std::string>{"Includes unsaved changes", "w1"}));
  EXPECT_EQ(f.pages, 4u);
  ASSERT_TRUE(g.password);
  EXPECT_EQ(g.password->text(), "pw");
}

// Runs of digits compare by value, so "a2" comes before "a10" and "007" equals "7"; letters
// compare without case, "é" and "É" included. "x1" precedes "x01a" because the numbers tie and the
// first text then ends. Texts that differ can rank as equivalent, which is why the result is a
// weak ordering and sorting needs a rule for ties.
TEST(CombineModel, NaturalOrder) {
  struct Case {
    std::string_view a, b;
    std::weak_ordering want;
  };
  const auto less = std::weak_ordering::less, eq = std::weak_ordering::equivalent,
             more = std::weak_ordering::greater;
  const std::vector<Case> cases = {
      {"a2", "a10", less},         {"A", "a", eq},           {"x", "xa", less},
      {"file01", "file1", eq},     {"é", "É", eq},           {"1", "b", less},
      {".", "1", less},            {"x1", "x01a", less},     {"file 9.pdf", "File 10.pdf", less},
      {"a01", "A1", eq},           {"", "", eq},             {"b", "a", more},
      {"007", "7", eq},            {"10", "9", more},        {"ab", "a", more},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + std::string(c.b));
    EXPECT_EQ(natural(c.a, c.b), c.want);
  }
}

// Ties fall back to ascending name order whichever way the key runs: c.pdf, d.pdf and e.pdf share
// two pages and keep that order. Files without a time come last in both directions, so reversing
// Modified swaps just b9.pdf and b10.pdf. For Warnings, files that can't be combined lead, then
// those with warnings, then the rest; descending reverses these groups but not the names inside
// them.
TEST(CombineModel, SortingByEachKey) {
  auto app = FolvexApp::make();
  auto a = file_of("b10.pdf", 3, 1);
  a.modified = Modified{200, 0};
  auto b = file_of("b9.pdf", 1, 2);
  b.modified = Modified{100, 5};
  auto c = file_of("a.pdf", 7, 3);  // no time, a problem
  c.problem = "Password-protected";
  c.access = Access::Locked;
  // Page 9 of a two-page file doesn't read, so this row ranks beside the locked a.pdf under
  // Warnings although its problem text is empty.
  auto d = file_of("c.pdf", 2, 4, "9");  // a bad range
  auto e = file_of("d.pdf", 2, 5);
  e.warnings = {"a warning"};
  auto f = file_of("e.pdf", 2, 6);  // same size as e? sizes are ids: all differ
  const std::vector<CombineFile> start = {a, b, c, d, e, f};
  struct Case {
    SortKey key;
    bool ascending;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {SortKey::Name, true, {"a.pdf", "b9.pdf", "b10.pdf", "c.pdf", "d.pdf", "e.pdf"}},
      {SortKey::Name, false, {"e.pdf", "d.pdf", "c.pdf", "b10.pdf", "b9.pdf", "a.pdf"}},
      {SortKey::Pages, true, {"b9.pdf", "c.pdf", "d.pdf", "e.pdf", "b10.pdf", "a.pdf"}},
      {SortKey::Size, false, {"e.pdf", "d.pdf", "c.pdf", "a.pdf", "b9.pdf", "b10.pdf"}},
      {SortKey::Modified, true, {"b9.pdf", "b10.pdf", "a.pdf", "c.pdf", "d.pdf", "e.pdf"}},
      {SortKey::Modified, false, {"b10.pdf", "b9.pdf", "a.pdf", "c.pdf", "d.pdf", "e.pdf"}},
      {SortKey::Warnings, true, {"a.pdf", "c.pdf", "d.pdf", "b9.pdf", "b10.pdf", "e.pdf"}},
      {SortKey::Warnings, false, {"b9.pdf", "b10.pdf", "e.pdf", "d.pdf", "a.pdf", "c.pdf"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(label(k.key)) + (k.ascending ? " up" : " down"));
    // The starting order is put back for each case, so one case's result can't help the next one
    // come out right.
    app.combine_files = start;
    app.combine_sort(k.key, k.ascending);
    EXPECT_EQ(names(app), k.want);
    EXPECT_EQ(app.combine.sort, (SortState{k.key, k.ascending}));
    // combine_sort applies the direction it is given and doesn't flip it. The reversal on a second
    // click belongs to act::SortBy, tested further down.
    app.combine_sort(k.key, k.ascending);  // twice in a row: the same order
    EXPECT_EQ(names(app), k.want);
  }
  // Equal sizes stay in name order in both directions.
  app.combine_files = {file_of("b.pdf", 1, 9), file_of("a.pdf", 1, 9)};
  app.combine_sort(SortKey::Size, false);
  EXPECT_EQ(names(app), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

// Files staged into a sorted list land where sorting the whole list again puts them, ties
// (names equal but for case, equal sizes, no times) included; a list that has left its order
// since it was sorted is sorted whole.
TEST(CombineModel, AppendedFilesJoinASortedListWhereAWholeSortPutsThem) {
  // Names that differ just in case tie under the natural order, so the pool forces the sort to
  // settle ties by something other than the name.
  const std::vector<std::string> pool = {"b10.pdf", "B10.pdf", "b9.pdf", "a.pdf", "A.pdf", "c.pdf"};
  std::vector<CombineFile> all;
  // The different moduli spread ties over the keys in unlike patterns: six names used five times
  // each, page counts 1 to 4, sizes 0 to 2, and no time on every fifth file. As 7 leaves 1 when
  // divided by 6, the name index is simply id % 6. No file has more than 4 pages, so the range "7"
  // fails wherever it is set.
  for (std::uint64_t id = 0; id < 30; ++id) {
    auto f = file_of(pool[id * 7 % pool.size()], 1 + id % 4, id);
    f.bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_cos::bytes::Buffer(id % 3));
    if (id % 5 != 0) f.modified = Modified{static_cast<std::int64_t>(id % 4), 0};
    if (id % 6 == 1) f.warnings = {"a warning"};
    if (id % 9 == 2) f.range = "7";  // out of range: cannot be combined as it stands
    all.push_back(f);
  }
  // Order is compared by id because the names repeat; two rows of the same name in swapped places
  // would go unnoticed in a list of names.
  const auto ids = [](const std::vector<CombineFile>& files) {
    std::vector<std::uint64_t> out;
    for (const auto& f : files) out.push_back(f.id);
    return out;
  };
  for (const SortKey key : {SortKey::Name, SortKey::Pages, SortKey::Size, SortKey::Modified,
                            SortKey::Warnings}) {
    for (const bool ascending : {true, false}) {
      for (const bool left_its_order : {false, true}) {
        SCOPED_TRACE(std::string(label(key)) + (ascending ? " up" : " down") +
                     (left_its_order ? ", out of order" : ""));
        auto app = FolvexApp::make();
        app.combine_files.assign(all.begin(), all.begin() + 18);
        app.combine_sort(key, ascending);
        // The swap leaves combine.sort naming an order that the rows no longer follow. Merging the
        // new rows into such a list would give a wrong result, so the append has to check the old
        // rows and not rely on the stored state.
        if (left_its_order) std::swap(app.combine_files.front(), app.combine_files.back());
        app.combine_files.insert(app.combine_files.end(), all.begin() + 18, all.end());
        auto whole = FolvexApp::make();
        // The copy is taken after the new rows are added and before they are sorted in, so both
        // apps start from the same sequence. Rows that tie completely would otherwise be able to
        // end up in different places.
        whole.combine_files = app.combine_files;
        whole.combine_sort(key, ascending);
        // 18 is the number of rows that were there before, and so the index of the first new one.
        // The key and direction aren't passed; they come from combine.sort, which must still be
        // set from the earlier sort.
        app.combine_sort_appended(18);
        EXPECT_EQ(ids(app.combine_files), ids(whole.combine_files));
        EXPECT_EQ(app.combine.sort, (SortState{key, ascending}));
      }
    }
  }
}

// A gap is counted in the list as it stands before the move, gap n lying in front of row n. Moving
// "2" and "4" to gap 3 leaves 1, 3, 5; one moved row stood ahead of the gap, so the insertion
// point becomes 2 and the result is 1, 3, 2, 4, 5. A gap past the end means the end. A move that
// changes nothing, or names an unknown id, records no undo step.
TEST(CombineModel, MovingToAGap) {
  struct Case {
    std::set<std::uint64_t> ids;
    std::size_t gap;
    std::vector<std::string> want;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {{0, 1}, 5, {"3", "4", "5", "1", "2"}, true},
      {{0, 1}, 1, {"1", "2", "3", "4", "5"}, false},
      {{0, 1}, 0, {"1", "2", "3", "4", "5"}, false},
      {{4}, 0, {"5", "1", "2", "3", "4"}, true},
      {{1, 3}, 3, {"1", "3", "2", "4", "5"}, true},
      {{99}, 2, {"1", "2", "3", "4", "5"}, false},
      {{0}, 99, {"2", "3", "4", "5", "1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    auto app = staged_app(5);
    // A sort state is set beforehand so that a real move can be seen to clear it: rows placed by
    // hand no longer follow a key. The moved rows also become the selection.
    app.combine.sort = SortState{SortKey::Name, true};
    app.combine_move_to_gap(c.ids, c.gap);
    EXPECT_EQ(names(app), c.want);
    EXPECT_EQ(app.combine.undo.size(), c.recorded ? 1u : 0u);
    if (c.recorded) {
      EXPECT_FALSE(app.combine.sort);
      EXPECT_EQ(app.combine.selection, c.ids);
    }
  }
}

// Page indexes start at zero and the text at one. Neighbouring indexes join into runs that may go
// up or down, so {4, 3, 2} becomes "5-3" and {1, 3, 2} becomes "2, 4-3". A repeat is written
// again, as in "3, 3". The complete file in its own order gives an empty text, which reads back as
// the whole file.
TEST(CombineModel, PartListsBecomeRangeTexts) {
  struct Case {
    std::vector<std::size_t> pages;
    std::size_t count;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2, 5}, 8, "1-3, 6"}, {{4, 3, 2}, 5, "5-3"}, {{2, 2}, 5, "3, 3"},
      {{0, 1, 0}, 5, "1-2, 1"},    {{0, 1, 2}, 3, ""},    {{0, 1}, 3, "1-2"},
      {{1, 3, 2}, 4, "2, 4-3"},    {{5}, 8, "6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(range_text(c.pages, c.count), c.want);
    // Put back through the tab, a list the range already takes keeps the text as typed.
    auto app = FolvexApp::make();
    app.combine_files = {file_of("a.pdf", c.count, 1)};
    // The trip is made both ways: the list is written into the row as text, and pages_taken must
    // read the same list back out of it. The part carries id 1, the id of the row already there,
    // so that row is updated and no second one appears.
    app.combine_put_parts({Part{c.pages, 1, 1}});
    ASSERT_EQ(app.combine_files.size(), 1u);
    EXPECT_EQ(app.combine_files[0].range, c.want);
    EXPECT_EQ(app.combine_files[0].pages_taken().value(), c.pages);
  }
}

// A part keeps its old id for its first run of pages; a later run cut off from it needs a new id
// but keeps the origin. Page 3 of A now stands behind B, so it becomes a part of its own with id
// 10, the first value from the counter, and origin 1.
TEST(CombineModel, ItemsRegroupIntoParts) {
  // A five-page A and a whole B, reordered A1 A2 A4 A5 B A3.
  const std::vector<Part> old = {Part{std::vector<std::size_t>{0, 1, 2, 3, 4}, 1, 1},
                                 Part{std::nullopt, 2, 2}};
  const std::vector<Item> items = {PageItem{1, 1, 0, 0}, PageItem{1, 1, 1, 1},
                                   PageItem{1, 1, 3, 3}, PageItem{1, 1, 4, 4},
                                   FileItem{2},          PageItem{1, 1, 2, 2}};
  std::uint64_t next = 10;
  const auto parts = parts_of(items, old, [&] { return next++; });
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], (Part{std::vector<std::size_t>{0, 1, 3, 4}, 1, 1}));
  EXPECT_EQ(parts[1], old[1]);
  EXPECT_EQ(parts[2], (Part{std::vector<std::size_t>{2}, 10, 1}));
  // The part with a page list gives one item per page and the whole file a single item, so five
  // and one make six.
  EXPECT_EQ(items_of(old).size(), 6u);
  // Adjacent pages of one input join one part under the first unused id.
  const std::vector<Item> joined = {PageItem{1, 1, 0, 0}, PageItem{1, 7, 0, 3}};
  // The two pages come from parts 1 and 7 but share origin 1, so they can form one part. Id 1 is
  // still free at that point, so no new id is used.
  EXPECT_EQ(parts_of(joined, old, [&] { return next++; }),
            (std::vector<Part>{Part{std::vector<std::size_t>{0, 3}, 1, 1}}));
  // A whole-file item of a part that no longer exists is dropped.
  EXPECT_TRUE(parts_of({FileItem{42}}, old, [&] { return next++; }).empty());

  // Written back: A's range becomes 1-2, 4-5 and the new piece 3.
  auto app = FolvexApp::make();
  app.combine_files = {file_of("A.pdf", 5, 1), file_of("B.pdf", 2, 2)};
  app.combine_put_parts(parts);
  EXPECT_EQ(names(app), (std::vector<std::string>{"A.pdf", "B.pdf", "A.pdf"}));
  EXPECT_EQ(app.combine_files[0].range, "1-2, 4-5");
  EXPECT_EQ(app.combine_files[2].range, "3");
  // The new row takes the id made for the part, while its origin still points to A. That origin is
  // what lets other code count both rows as one input.
  EXPECT_EQ(app.combine_files[2].id, 10u);
  EXPECT_EQ(app.combine_files[2].origin, 1u);
}

// Recording stores the state before a change. The first call keeps the empty range, the second
// "0", and the last "99". With room for 100 steps the 101st pushes out the oldest, the empty one,
// so undoing everything ends at "0" and not at the range the file began with.
TEST(CombineModel, HistoryKeepsAHundredSteps) {
  auto app = staged_app(1);
  for (int i = 0; i < 101; ++i) {
    app.combine_record();
    app.combine_files[0].range = std::to_string(i);
  }
  EXPECT_EQ(app.combine.undo.size(), max_undo);
  int undone = 0;
  while (!app.combine.undo.empty()) {
    app.combine_history_step(true);
    ++undone;
  }
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(app.combine_files[0].range, "0");  // the 101st state back is gone
  // The revision marks changes to the list, so a step with nothing to undo must leave it alone.
  const auto revision = app.combine.revision;
  app.combine_history_step(true);  // nothing left: nothing happens
  EXPECT_EQ(app.combine.revision, revision);
  app.combine_history_step(false);
  EXPECT_EQ(app.combine_files[0].range, "1");
  // Recording a new step drops the states waiting to be redone, since they continue from a list
  // that is being changed in another way.
  app.combine_record();
  EXPECT_TRUE(app.combine.redo.empty());
  // Undo waits while the unlock prompt is open.
  app.combine.unlock = UnlockPrompt{};
  app.combine_history_step(true);
  EXPECT_EQ(app.combine_files[0].range, "1");
}

// The first click sorts upwards and the second, on the same key, downwards, so a single undo goes
// back to the first click's result and not to an unsorted list.
TEST(CombineModel, UndoThenRedoRestoresFilesSelectionAndSort) {
  auto app = staged_app(3);
  // The selection holds ids, so it follows the file through the reordering: id 2 is the file "3",
  // last at the start and first after the reversal.
  app.combine.selection = {2};
  app.combine_apply_once(act::SortBy{SortKey::Name});
  app.combine_apply_once(act::SortBy{SortKey::Name});  // the second click reverses
  EXPECT_EQ(names(app), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(app.combine.sort, (SortState{SortKey::Name, false}));
  app.combine_history_step(true);
  EXPECT_EQ(names(app), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(app.combine.sort, (SortState{SortKey::Name, true}));
  app.combine_history_step(false);
  EXPECT_EQ(names(app), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(app.combine.selection, (std::set<std::uint64_t>{2}));
  EXPECT_EQ(app.combine_selection(), (std::vector<std::size_t>{0}));  // "3" now leads
}

TEST(CombineModel, ClosingTheTabEmptiesItAndShowsTheLastDocument) {
  auto app = staged_app(2);
  app.combine_record();
  // Read after the recorded step, so the rise of one expected below is due to closing alone. The
  // count goes on rather than starting again, which keeps a result tied to an older revision from
  // matching the emptied list.
  const auto revision = app.combine.revision;
  app.close_combine_tab();
  EXPECT_TRUE(app.combine_files.empty());
  EXPECT_FALSE(app.combine.open);
  EXPECT_TRUE(app.combine.undo.empty());
  EXPECT_EQ(app.combine.revision, revision + 1);
}

// Each action applied to five files (ids 0..4, named 1..5) from a given selection and focus.
TEST(CombineModel, ActionsChangeOrderAndSelection) {
  // The selection, focus and anchor are ids, but "selected" holds row positions after the actions.
  // Moving ids 0 and 1 down a row gives 3, 1, 2, 4, 5, so the same two files are then found at
  // positions 1 and 2.
  struct Case {
    std::string what;
    std::set<std::uint64_t> selection;
    std::optional<std::uint64_t> focus;
    std::optional<std::uint64_t> anchor;
    std::vector<TabAction> actions;
    std::vector<std::string> order;
    std::vector<std::size_t> selected;
    std::optional<std::uint64_t> focus_after;
  };
  const Mods none, shift{.shift = true}, command{.command = true};
  const std::vector<std::string> same = {"1", "2", "3", "4", "5"};
  // Some rules are easy to miss here. A command-click moves the focus even to a file it deselects.
  // Deleting a selection selects the row that takes its place, or the new last row if none does. A
  // file dropped on a lower row lands after it, and on a higher row before it. With 3 and 5 moved
  // down, 5 has no room and stays while 3 still moves. The drops refused as stale carry 7 where
  // the accepted ones carry 0.
  const std::vector<Case> cases = {
      {"click", {}, {}, {}, {act::ClickFile{2, none}}, same, {2}, 2},
      {"click past the end", {1}, {}, {}, {act::ClickFile{7, none}}, same, {1}, {}},
      {"command-click toggles", {1}, {}, {}, {act::ClickFile{3, command}, act::ClickFile{1, command}},
       same, {3}, 1},
      {"shift-click from the anchor", {}, {}, {}, {act::ClickFile{1, none}, act::ClickFile{3, shift}},
       same, {1, 2, 3}, 3},
      {"shift-click without an anchor", {}, {}, {}, {act::ClickFile{2, shift}}, same, {2}, 2},
      {"select all", {}, {}, {}, {act::SelectAll{}}, same, {0, 1, 2, 3, 4}, {}},
      {"down without a focus", {}, {}, {}, {act::Step{true, false, 1}}, same, {0}, 0},
      {"up without a focus", {}, {}, {}, {act::Step{false, false, 1}}, same, {4}, 4},
      {"down from the last stays", {4}, 4, 4, {act::Step{true, false, 1}}, same, {4}, 4},
      {"shift-down extends", {1}, 1, 1, {act::Step{true, true, 1}, act::Step{true, true, 1}}, same,
       {1, 2, 3}, 3},
      {"alt-down moves a block", {0, 1}, {}, {}, {act::MoveDown{}}, {"3", "1", "2", "4", "5"},
       {1, 2}, {}},
      {"alt-up at the top does nothing", {0}, {}, {}, {act::MoveUp{}}, same, {0}, {}},
      {"alt-down moves only what has room", {2, 4}, {}, {}, {act::MoveDown{}},
       {"1", "2", "4", "3", "5"}, {3, 4}, {}},
      {"delete the last two", {3, 4}, {}, {}, {act::RemoveSelected{}}, {"1", "2", "3"}, {2}, 2},
      {"delete a middle one", {1}, {}, {}, {act::RemoveSelected{}}, {"1", "3", "4", "5"}, {1}, 2},
      {"delete with nothing selected", {}, {}, {}, {act::RemoveSelected{}}, same, {}, {}},
      {"remove one file", {1, 2}, 1, {}, {act::RemoveFile{1}}, {"1", "3", "4", "5"}, {1}, {}},
      {"drop a row further down", {}, {}, {}, {act::DropInList{0, 0, 2}}, {"2", "3", "1", "4", "5"},
       {2}, {}},
      {"drop a row up", {}, {}, {}, {act::DropInList{3, 0, 1}}, {"1", "4", "2", "3", "5"}, {1}, {}},
      {"drop onto the moving set", {0, 1}, {}, {}, {act::DropInList{0, 0, 1}}, same, {0, 1}, {}},
      {"a stale row drop", {}, {}, {}, {act::DropInList{0, 7, 2}}, same, {}, {}},
      {"drop in the grid", {}, {}, {}, {act::DropInGrid{4, 0, 0}}, {"5", "1", "2", "3", "4"}, {0},
       {}},
      {"a stale grid drop", {}, {}, {}, {act::DropInGrid{4, 7, 0}}, same, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = staged_app(5);
    app.combine.selection = c.selection;
    app.combine.focus = c.focus;
    app.combine.select_anchor = c.anchor;
    // The actions of a case run on one app in sequence, so a later one sees the selection, focus
    // and anchor left by those before it; the shift-click case needs the anchor set by its first
    // click.
    for (const auto& action : c.actions) app.combine_apply_once(action);
    EXPECT_EQ(names(app), c.order);
    EXPECT_EQ(app.combine_selection(), c.selected);
    EXPECT_EQ(app.combine.focus, c.focus_after);
  }
  // Removing every file leaves no selection, anchor or focus.
  auto app = staged_app(2);
  app.combine_apply_once(act::SelectAll{});
  app.combine_apply_once(act::RemoveSelected{});
  EXPECT_TRUE(app.combine_files.empty());
  EXPECT_FALSE(app.combine.focus);
  EXPECT_FALSE(app.combine.select_anchor);
}

TEST(CombineModel, GridStepsAndExpandingFollowTheirRules) {
  // A grid of 4 columns, 10 files, focus on 9: Down stays, Up goes to 5.
  auto app = staged_app(10);
  // The grid order here matches the ids, 0 to 9. In four columns, 9 sits in the third line; a step
  // down would reach 13, past the end, so the focus stays, and a step up reaches 9 - 4 = 5.
  for (std::size_t i = 0; i < 10; ++i) app.combine.grid_order.push_back(i);
  app.combine.focus = 9;
  app.combine_apply_once(act::Step{true, false, 4});
  EXPECT_EQ(app.combine.focus, 9u);
  app.combine_apply_once(act::Step{false, false, 4});
  EXPECT_EQ(app.combine.focus, 5u);
  // Only readable files of 2 to 2000 pages expand.
  auto b = staged_app(0);
  // The page counts sit on both sides of the limits: 1 is too few and 2001 one too many. The
  // locked file's three pages would fit, so what keeps it closed is that it can't be read.
  b.combine_files = {file_of("one.pdf", 1, 0), file_of("three.pdf", 3, 1), file_of("big.pdf", 2001, 2),
                     file_of("locked.pdf", 3, 3)};
  b.combine_files[3].access = Access::Locked;
  b.combine_files[3].problem = "Password-protected";
  b.combine_apply_once(act::ExpandAll{true});
  EXPECT_EQ(b.combine.expanded, (std::set<std::uint64_t>{1}));
  // Collapsing a file also asks the view to scroll to it, since the rows around it shift when its
  // pages disappear.
  b.combine_apply_once(act::Expand{false, 1});
  EXPECT_TRUE(b.combine.expanded.empty());
  EXPECT_EQ(b.combine.scroll_to, 1u);
}

TEST(CombineModel, PagesAreClickedDroppedAndRemoved) {
  auto app = staged_app(0);
  app.combine_files = {file_of("A.pdf", 3, 0), file_of("B.pdf", 2, 1)};
  // staged_app(0) leaves the counter at 0, an id that A holds. It is moved past both files because
  // the drop below splits A and needs a new id.
  app.combine.next_id = 2;
  app.combine.expanded = {0, 1};
  app.combine_apply_once(act::ClickPage{0, 0, {}});
  // A shift-click on a page selects across file borders: from A's first page to B's first page
  // takes in the three pages of A and one of B.
  app.combine_apply_once(act::ClickPage{1, 0, Mods{.shift = true}});
  EXPECT_EQ(app.combine.selected_pages,
            (std::set<PageRef>{{0, 0}, {0, 1}, {0, 2}, {1, 0}}));
  // A's last page dropped after B: A 1-2, B, then A's page 3 as a new part.
  app.combine.selected_pages.clear();
  // With both files expanded, gaps count single pages: three of A and two of B, so gap 5 is the
  // end of the list. The last two numbers name the dragged page, position 2 in file 0. The
  // revision goes with the drop because these positions mean something else once the list changes,
  // which is how the next drop comes to be refused.
  app.combine_apply_once(act::DropPages{app.combine.revision, 5, 0, 2});
  EXPECT_EQ(names(app), (std::vector<std::string>{"A.pdf", "B.pdf", "A.pdf"}));
  EXPECT_EQ(app.combine_files[0].range, "1-2");
  EXPECT_EQ(app.combine_files[2].range, "3");
  EXPECT_EQ(app.combine.undo.size(), 1u);
  // A drop made before that change is stale.
  app.combine_apply_once(act::DropPages{app.combine.revision - 1, 0, 1, 0});
  EXPECT_EQ(app.combine.undo.size(), 1u);
  // Removing a page rewrites the row's range: the first page of "1-2" goes and "2" is left.
  app.combine_apply_once(act::RemovePages{true, 0, 0});
  EXPECT_EQ(app.combine_files[0].range, "2");
}

// Actions are identified by their index in the TabAction variant, so reordering its alternatives
// or inserting one ahead of these changes the expected numbers, even when the key handling stays
// as it was.
TEST(CombineModel, KeysGiveTheirActions) {
  struct Case {
    std::string what;
    TabKeys keys;
    bool selected, grid;
    std::size_t columns;
    std::optional<std::size_t> want;  // the action's index in TabAction
    std::size_t step = 1;
  };
  // Alt with an arrow sets both the alt flag and the plain arrow flag. With a selection the move
  // wins; without one the arrow falls through to a plain step. In a grid, up and down cover a
  // whole line, so four columns give a step of 4, while left and right go by 1 and mean nothing in
  // the list.
  const std::vector<Case> cases = {
      {"ctrl+a", {.select_all = true}, false, false, 0, 1},
      {"space with a selection", {.space = true, .space_allowed = true}, true, false, 0, 8},
      {"space while a field has the focus", {.space = true}, true, false, 0, std::nullopt},
      {"alt+up", {.alt_up = true, .up = true}, true, false, 0, 3},
      {"alt+down", {.alt_down = true, .down = true}, true, false, 0, 4},
      {"delete", {.remove = true}, true, false, 0, 5},
      {"delete with nothing selected", {.remove = true}, false, false, 0, std::nullopt},
      {"alt+down with nothing selected steps", {.alt_down = true, .down = true}, false, false, 0, 2},
      {"down in the grid", {.down = true}, false, true, 4, 2, 4},
      {"left in the list", {.left = true}, false, false, 0, std::nullopt},
      {"right in the grid", {.right = true}, false, true, 4, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = key_action(c.keys, c.selected, c.grid, c.columns);
    // A fatal check, because the index and the step are read from the result afterwards and a
    // mismatch would otherwise dereference an empty optional.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->index(), *c.want);
    if (const auto* s = std::get_if<act::Step>(&*got)) EXPECT_EQ(s->step, c.step);
  }
}

// Inputs are counted by origin, so two pieces of a.pdf are still one file. An unreadable file is
// left out when two others remain, and is named as the reason when they don't. A locked file or a
// range that doesn't read stops the combine, the locked one even beside two good files.
TEST(CombineModel, TheBlockerSaysWhyCombineCannotRun) {
  const auto good = [](std::string name, std::uint64_t origin) {
    auto f = file_of(std::move(name), 2, origin);
    f.origin = origin;
    return f;
  };
  auto broken = good("broken.pdf", 9);
  broken.problem = "Can't be read: not a PDF file";
  auto locked = good("locked.pdf", 8);
  locked.problem = "Password-protected";
  locked.access = Access::Locked;
  auto ranged = good("r.pdf", 7);
  ranged.range = "9";
  struct Case {
    std::vector<CombineFile> files;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {{good("a.pdf", 1)}, "Add at least two files"},
      {{good("a.pdf", 1), good("a.pdf", 1)}, "Add at least two files"},
      {{good("a.pdf", 1), broken}, "broken.pdf can't be combined: Can't be read: not a PDF file"},
      {{good("a.pdf", 1), good("b.pdf", 2), broken}, std::nullopt},
      {{good("a.pdf", 1), good("b.pdf", 2), locked}, "locked.pdf can't be combined: Password-protected"},
      {{good("a.pdf", 1), ranged}, "Check the pages of r.pdf: page 9 is out of range (1\u20132)"},
      {{good("a.pdf", 1), good("b.pdf", 2)}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.value_or("(none)"));
    auto files = c.files;
    // The checks travel beside the files, one per file and in the same order, so the two lists
    // have to be built together.
    std::vector<RangeCheck> checks;
    for (auto& f : files) checks.push_back(f.checked_range());
    EXPECT_EQ(blocker(files, checks), c.want);
  }
  auto again = broken;
  again.id = 10;  // a second piece of the same input is named once
  EXPECT_EQ(skipped({good("a.pdf", 1), broken, again}).size(), 1u);
}

// Ages count elapsed time and not calendar days: "yesterday" covers 86,400 up to 172,799 seconds.
// From 604,800 seconds, seven full days, the text becomes a date. A time slightly in the future,
// as with clocks that disagree, reads "just now".
TEST(CombineModel, TimeTextsCountAgeAndWriteUtc) {
  const std::int64_t now = 1'700'000'000;
  struct Case {
    std::int64_t elapsed;
    std::string want;
  };
  const std::vector<Case> ages = {
      {-5, "just now"},       {59, "just now"},        {60, "1 min ago"},
      {3599, "59 min ago"},   {3600, "1 h ago"},       {86'399, "23 h ago"},
      {86'400, "yesterday"},  {172'799, "yesterday"},  {172'800, "2 days ago"},
      {604'799, "6 days ago"}, {604'800, "2023-11-07"},
  };
  for (const auto& c : ages) {
    SCOPED_TRACE(c.elapsed);
    // The current time is passed in, so the expected texts don't depend on when the test runs.
    EXPECT_EQ(ago_at(now - c.elapsed, now), c.want);
  }
  // Times before 1970 need division that rounds down. For -86,460 seconds, rounding towards zero
  // gives day -1 and a remainder of -60; rounding down gives day -2 and 86,340 seconds, which is
  // 23:59 on December 30. The stamp from 2000 covers a leap day in a century year.
  const std::vector<std::pair<std::int64_t, std::string>> stamps = {
      {0, "1970-01-01 00:00 UTC"},
      {951'782'400, "2000-02-29 00:00 UTC"},
      {1'700'000'000, "2023-11-14 22:13 UTC"},
      // Before 1970: the moment's own day and time, not the epoch.
      {-86'400 - 60, "1969-12-30 23:59 UTC"},
  };
  for (const auto& [seconds, want] : stamps) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(utc_stamp(seconds), want);
  }
  EXPECT_EQ(ago_at(-86'400 * 10, now), "1969-12-22");
}

TEST(CombineModel, ListTextsFollowTheirRules) {
  // The unit is chosen from the exact byte count before rounding. One byte short of a megabyte is
  // therefore still shown in kilobytes, and its 1023.999 rounds to "1024.0 KB".
  const std::vector<std::pair<std::uint64_t, std::string>> sizes = {
      {0, "0 bytes"},          {1023, "1023 bytes"},     {1024, "1.0 KB"},
      {1536, "1.5 KB"},        {1'048'575, "1024.0 KB"}, {1'048'576, "1.0 MB"},
      {3'145'728, "3.0 MB"},
  };
  for (const auto& [bytes, want] : sizes) EXPECT_EQ(size_text(bytes), want) << bytes;

  // Same name and length from another input is a duplicate; a second piece of one input isn't.
  std::vector<CombineFile> files = {file_of("a.pdf", 3, 5), file_of("a.pdf", 3, 5),
                                    file_of("b.pdf", 3, 5), file_of("c.pdf", 3, 6)};
  files[1].origin = 10;
  // The first three files share one buffer, yet b.pdf isn't flagged: equal contents under another
  // name don't make a duplicate.
  files[1].bytes = files[0].bytes = files[2].bytes;
  files[2].id = 11;
  files[2].origin = 12;
  EXPECT_EQ(duplicates(files), (std::vector<bool>{true, true, false, false}));
  files[1].origin = files[0].origin;
  EXPECT_EQ(duplicates(files), (std::vector<bool>{false, false, false, false}));

  const std::vector<CombineFile> named = {file_of("one.pdf", 1, 1), file_of("two.pdf", 1, 2)};
  struct Label {
    std::set<std::uint64_t> selection;
    std::size_t pages;
    std::string want;
  };
  // Selected pages take precedence over selected files, so one file and three pages give "Remove 3
  // pages". A single file is named, while several are counted.
  const std::vector<Label> labels = {{{}, 0, "Remove"},
                                     {{2}, 0, "Remove two.pdf"},
                                     {{1, 2}, 0, "Remove 2 files"},
                                     {{}, 1, "Remove page"},
                                     {{1}, 3, "Remove 3 pages"}};
  for (const auto& c : labels) EXPECT_EQ(remove_label(named, c.selection, c.pages), c.want);

  struct Move {
    std::vector<bool> selected;
    bool up, down;
  };
  // A selection can move up if some selected row has an unselected one above it, and down
  // likewise. With the first and last of three selected, both hold: the last has room above and
  // the first has room below.
  const std::vector<Move> moves = {
      {{true, true, true}, false, false}, {{true, true, false}, false, true},
      {{false, false, true}, true, false}, {{false, true, false}, true, true},
      {{false, false, false}, false, false}, {{true, false, true}, true, true},
  };
  for (const auto& c : moves) {
    EXPECT_EQ(can_move_up(c.selected), c.up);
    EXPECT_EQ(can_move_down(c.selected), c.down);
  }
}

TEST(CombineModel, TheStatusLineCountsInputsPagesAndBytes) {
  auto a = file_of("a.pdf", 5, 1);
  a.bytes = std::make_shared<const folvex_cos::bytes::Buffer>(1536, 'x');
  // Copied before the id changes, so the piece keeps origin 1 and shares the buffer. Its pages
  // count again, 5 + 2 = 7, but the file and its 1536 bytes count once.
  auto piece = a;  // a second piece of the same input
  piece.id = 2;
  piece.range = "1-2";
  auto b = file_of("b.pdf", 4, 3);
  b.bytes = std::make_shared<const folvex_cos::bytes::Buffer>(1000, 'x');
  std::vector<CombineFile> files = {a, piece};
  std::vector<RangeCheck> checks;
  for (auto& f : files) checks.push_back(f.checked_range());
  auto texts = status_texts(files, checks);
  EXPECT_EQ(texts.summary, "1 file \u00b7 7 pages \u00b7 1.5 KB");
  EXPECT_FALSE(texts.attention);
  files.push_back(b);
  // Page 0 doesn't exist, so this row adds none of its four pages, though its 1000 bytes still
  // count: 1536 + 1000 is about 2.5 KB. The unreadable file counts among the files as well, and
  // both rows need attention.
  files.back().range = "0";
  auto broken = file_of("c.pdf", 0, 4);
  broken.problem = "Can't be read: not a PDF file";
  files.push_back(broken);
  checks.clear();
  for (auto& f : files) checks.push_back(f.checked_range());
  texts = status_texts(files, checks);
  EXPECT_EQ(texts.summary, "3 files \u00b7 7 pages \u00b7 2.5 KB");
  EXPECT_EQ(texts.attention, "2 files need attention");
  files.pop_back();
  // The check goes with its file; left in place, the two lists would no longer match in length.
  checks.pop_back();
  EXPECT_EQ(status_texts(files, checks).attention, "1 file needs attention");
}

TEST(CombineModel, ColumnWidthsAndMoves) {
  // w = max(A - 364, 260) shared 55 : 45, never below 140 and 120.
  struct Width {
    float basis, name, warnings;
  };
  // The 364 taken off is the sum of the fixed columns, 170 + 84 + 110. At 624 the rest is 260: the
  // name gets 143, and the warnings' 117 is raised to 120. A width of 300 is held at the same 260
  // and gives the same result.
  const std::vector<Width> widths = {{1364, 550, 450}, {624, 143, 120},
                                     {300, 143, 120}, {864, 275, 225}};
  for (const auto& c : widths) {
    SCOPED_TRACE(c.basis);
    const auto got = default_widths(c.basis);
    EXPECT_FLOAT_EQ(got[0], c.name);
    EXPECT_FLOAT_EQ(got[4], c.warnings);
    EXPECT_FLOAT_EQ(got[1], 170);
    EXPECT_FLOAT_EQ(got[2], 84);
    EXPECT_FLOAT_EQ(got[3], 110);
  }
  EXPECT_FLOAT_EQ(width_basis(1000, 8), 1000 - 18 - 48);
  using K = SortKey;
  struct Move {
    heading_act::Move move;
    std::optional<std::array<K, 5>> want;
  };
  // The flag true places the moved heading after its target and false before it. The default order
  // is Name, Pages, Size, Modified, Warnings, so Size moved after Name changes places with Pages.
  // Moving a heading onto itself gives no new order, which tells the caller there is nothing to
  // change.
  const std::vector<Move> moves = {
      {{K::Size, K::Name, true}, std::array{K::Name, K::Size, K::Pages, K::Modified, K::Warnings}},
      {{K::Size, K::Name, false}, std::array{K::Size, K::Name, K::Pages, K::Modified, K::Warnings}},
      {{K::Name, K::Warnings, true}, std::array{K::Pages, K::Size, K::Modified, K::Warnings, K::Name}},
      {{K::Pages, K::Pages, true}, std::nullopt},
  };
  for (const auto& c : moves) EXPECT_EQ(moved_columns(default_column_order, c.move), c.want);
}

TEST(CombineModel, NamesAndExtensions) {
  struct Case {
    std::string_view name;
    bool walked;
    std::string_view title;
  };
  // The title loses its extension just when that extension can be combined, whatever its case.
  // "a.pdf.zip" therefore stays whole, and so does ".pdf", which would have nothing left in front
  // of the dot.
  const std::vector<Case> cases = {
      {"Report.pdf", true, "Report"},     {"photo.JPG", true, "photo"},
      {"notes.tar.gz", false, "notes.tar.gz"}, {".pdf", false, ".pdf"},
      {"SCAN.TIF", true, "SCAN"},         {"a.pdf.zip", false, "a.pdf.zip"},
      {".notes.pdf", true, ".notes"},     {"readme", false, "readme"},
      {"x.text", true, "x"},              {"y.jpx", true, "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto extension = extension_of(c.name);
    // The extension is tested first, since names such as "readme" may have none to dereference.
    EXPECT_EQ(extension && combinable(*extension), c.walked);
    EXPECT_EQ(title_of(c.name), c.title);
  }
  EXPECT_EQ(label(SortKey::Name), "File name");
}

}  // namespace

TEST(CombineModel, RowFactsFollowEveryChangeTheListCanSee) {
  auto app = staged_app(3);
  // The reference leads to facts kept in the app, so it is fetched again after each change rather
  // than reused. The sums follow from the staged rows: three times three pages, and 0 + 1 + 2
  // bytes.
  const RowFacts* facts = &row_facts(app);
  EXPECT_EQ(facts->status.summary, "3 files \u00b7 9 pages \u00b7 3 bytes");
  EXPECT_EQ(facts->position_of(2), 2u);
  EXPECT_FALSE(facts->blocker);
  // A Pages field edit writes the text in place, without a recorded step.
  app.combine_files[0].range = "1";
  // The revision hasn't moved for this edit, so the facts must notice the changed range text
  // itself: 1 + 3 + 3 = 7 pages.
  facts = &row_facts(app);
  EXPECT_EQ(facts->status.summary, "3 files \u00b7 7 pages \u00b7 3 bytes");
  app.combine_files[0].range = "0";
  facts = &row_facts(app);
  EXPECT_FALSE(facts->checks[0].has_value());
  EXPECT_EQ(facts->status.attention, "1 file needs attention");
  EXPECT_EQ(facts->blocker, blocker(app.combine_files, facts->checks));
  ASSERT_TRUE(facts->blocker.has_value());
  // The selection's counts follow the selection alone.
  app.combine.selection = {0, 2};
  facts = &row_facts(app);
  EXPECT_EQ(facts->selected_count, 2u);
  EXPECT_EQ(facts->selected, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(facts->remove_label, "Remove 2 files");
  app.combine.selection = {1};
  // The 2 here is a name, not a count: the file with id 1 is called "2".
  EXPECT_EQ(row_facts(app).remove_label, "Remove 2");
  // A recorded change: a second copy of an input is flagged, and positions follow the order.
  app.combine_record();
  auto copy = app.combine_files[1];
  // A new id and a new origin make the copy another input. The name and length it shares with the
  // file it came from then flag both rows, now 0 and 2.
  copy.id = copy.origin = 7;
  app.combine_files.insert(app.combine_files.begin(), copy);
  facts = &row_facts(app);
  EXPECT_EQ(facts->duplicate, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(facts->position_of(7), 0u);
  EXPECT_EQ(facts->selected, (std::vector<bool>{false, false, true, false}));
  EXPECT_FALSE(facts->position_of(9));
  // Removing the copy clears the flags of the one left (the grid's badges read them).
  app.combine_record();
  app.combine_files.erase(app.combine_files.begin());
  EXPECT_EQ(row_facts(app).duplicate, (std::vector<bool>{false, false, false}));
}

namespace {

// The facts a full look works out for the list as it stands.
RowFacts worked_out(FolvexApp& app) {
  // Setting the kept facts aside leaves row_facts nothing to build on, so it works out the whole
  // list. The result is copied before the kept facts go back, because putting them back replaces
  // the object that row_facts referred to.
  auto kept = std::exchange(app.combine.facts, nullptr);
  RowFacts fresh = row_facts(app);
  app.combine.facts = std::move(kept);
  return fresh;
}

// The fields are compared one by one, which shows the one that differs. A field added to RowFacts
// isn't covered until it gets a line here.
void expect_same_facts(const RowFacts& got, const RowFacts& want) {
  EXPECT_EQ(got.count, want.count);
  EXPECT_EQ(got.checks, want.checks);
  EXPECT_EQ(got.duplicate, want.duplicate);
  EXPECT_EQ(got.ids, want.ids);
  EXPECT_EQ(got.readable, want.readable);
  EXPECT_EQ(got.expandable, want.expandable);
  EXPECT_EQ(got.position, want.position);
  EXPECT_EQ(got.status.summary, want.status.summary);
  EXPECT_EQ(got.status.attention, want.status.attention);
  EXPECT_EQ(got.blocker, want.blocker);
  EXPECT_EQ(got.selected, want.selected);
  EXPECT_EQ(got.selected_count, want.selected_count);
  EXPECT_EQ(got.remove_label, want.remove_label);
}

CombineFile locked_file(std::string name, std::uint64_t id) {
  auto f = file_of(std::move(name), 2, id);
  f.access = Access::Locked;
  f.problem = "Password-protected";
  return f;
}

}  // namespace

TEST(CombineModel, AppendedRowsGiveTheFactsOfAFullLook) {
  // Rows land at the end a piece at a time; what each piece leaves must be what working the
  // whole list out again gives, across the rules that look beyond one row.
  struct Case {
    std::string what;
    std::vector<CombineFile> before, appended;
  };
  auto same_as = [](CombineFile f, std::uint64_t id) {
    f.id = f.origin = id;  // another input of the same name and length
    return f;
  };
  const auto first = file_of("scan.pdf", 4, 0);
  auto unreadable = file_of("broken.pdf", 0, 5);
  unreadable.problem = "Can't be read: not a PDF file";
  // Each case has a row whose arrival can change facts about earlier rows: a first file becoming a
  // duplicate, or the blocker changing its text or going away. Facts worked out from the new rows
  // alone would miss these.
  const std::vector<Case> cases = {
      {"a second input makes the first one a duplicate", {first}, {same_as(first, 1), file_of("b", 1, 2)}},
      {"one file, then enough to combine", {first}, {file_of("a", 3, 1)}},
      {"a locked file stops the combine", {first, file_of("a", 3, 1)}, {locked_file("l.pdf", 2)}},
      {"an unreadable file alone names itself", {}, {unreadable, file_of("a", 3, 6)}},
      {"a range that does not read", {file_of("r", 5, 0, "9")}, {file_of("a", 3, 1), file_of("b", 2, 2)}},
      {"a third copy among two", {first, same_as(first, 1)}, {same_as(first, 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = FolvexApp::make();
    app.combine_files = c.before;
    app.combine.next_id = 10;
    app.show_combine();
    if (!c.before.empty()) app.combine.selection = {c.before.front().id};
    // Brings the kept facts up to date with the rows already there, as the append builds on them.
    row_facts(app);
    // As a staging piece lands: the revision moves, rows join at the end.
    const std::uint64_t revision = app.combine.revision;
    const std::size_t from = app.combine_files.size();
    ++app.combine.revision;
    for (const auto& f : c.appended) app.combine_files.push_back(f);
    // It is given the revision and row count from before the append, so it can tell whether the
    // kept facts describe exactly the rows ahead of the new ones.
    rows_appended(app, revision, from);
    // Taken in without a full look: the revision and count match already.
    EXPECT_EQ(app.combine.facts->revision, app.combine.revision);
    EXPECT_EQ(app.combine.facts->count, app.combine_files.size());
    // worked_out moves the kept facts away and back without rebuilding them, so the reference from
    // the first argument stays good whichever argument is evaluated first.
    expect_same_facts(row_facts(app), worked_out(app));
  }
}

TEST(CombineModel, AppendedRowsAfterAnUnseenChangeAreWorkedOutInFull) {
  auto app = staged_app(3);
  row_facts(app);
  // A recorded change the facts have not seen: the append cannot build on them.
  app.combine_record();
  app.combine_files.erase(app.combine_files.begin());
  // Taken after the erase, so this revision describes a list that the facts from the start of the
  // test don't cover. Extending them would keep the removed row.
  const std::uint64_t revision = app.combine.revision;
  const std::size_t from = app.combine_files.size();
  ++app.combine.revision;
  app.combine_files.push_back(file_of("9", 2, 9));
  rows_appended(app, revision, from);
  expect_same_facts(row_facts(app), worked_out(app));
  // Two of the staged files are left, with 3 pages each and 1 and 2 bytes; the new one adds 2
  // pages and 9 bytes, which makes 8 pages and 12 bytes.
  EXPECT_EQ(row_facts(app).status.summary, "3 files \u00b7 8 pages \u00b7 12 bytes");
}
