// The Compare tab and the Compare Files dialog in headless frames of the application over two
// generated versions of a text: the count, the legend, the three row forms and the rows where
// only the pictures differ, a click that selects and shows the difference, marking as comments,
// Clear on every document and in the settings, the 2,000-row bound, the hint for a document the
// comparison is not about, the older version the dialog offers, the toasts and the highlights.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../support/frame_test_support.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/compare_ui/compare.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::RightPanel;
using folvex_ui::compare_ui::CompareState;

// The Visual rows' text: the rendered page differs there, no word does.
constexpr std::string_view visual_row = "The page looks different here; the words are the same";

// One page with a line of words, and a grey block drawn after it when `block` is given.
std::filesystem::path words_pdf(const folvex_testing::TempDir &dir, std::string_view name,
                                std::string_view words, std::string_view block = {}) {
  std::string content = "BT /F1 14 Tf 72 700 Td (" + std::string(words) + ") Tj ET";
  if (!block.empty())
    content += "\n0.5 g " + std::string(block) + " re f";
  const auto path = dir.path() / name;
  folvex_testing::write_file(
      path, folvex_testing::pdf_with_objects(
                {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                     "/F1 4 0 R >> >> /Contents 5 0 R >>"},
                 {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                 {5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                         "\nendstream"}}));
  return path;
}

// Blank pages of 612 × 792.
std::filesystem::path blank_pdf(const folvex_testing::TempDir &dir, std::string_view name,
                                std::uint32_t pages) {
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, ""}};
  std::string kids;
  for (std::uint32_t i = 0; i < pages; ++i) {
    objects.emplace_back(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    kids += std::to_string(3 + i) + " 0 R ";
  }
  objects[1].second =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  const auto path = dir.path() / name;
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

struct CompareTab : ::testing::Test, FrameHarness {
  folvex_testing::TempDir dir;
  folvex_engine::DocId older, newer;

  explicit CompareTab(w::Vec2 display = {1440, 920}) : FrameHarness(display) {
    start();
    open(words_pdf(dir, "old.pdf", "one two three four five six seven eight nine ten"));
    older = app.active()->doc;
    open(words_pdf(dir, "new.pdf", "one two extra three four five seven eight NINE ten"));
    newer = app.active()->doc;
  }
  std::vector<w::WidgetNode> nodes() {
    std::vector<w::WidgetNode> out;
    frame([&](w::Frame &f) { out = f.tree().nodes(); });
    return out;
  }
  // The labels of the panel's widgets of a role, from its Close button on.
  std::vector<std::string> labels(w::Role role) {
    const auto all = nodes();
    std::size_t from = all.size();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].label == "Close" && all[i].role == w::Role::Button)
        from = i;
    std::vector<std::string> out;
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].role == role)
        out.push_back(all[i].label);
    return out;
  }
  void click(std::string_view label) {
    for (const auto &n : nodes()) {
      if (n.label == label && n.role == w::Role::Button) {
        gui.inject(w::InputEvent::access(n.id, w::AccessAction::Click));
        frame();
        frame();
        return;
      }
    }
    FAIL() << "no button " << label;
  }
  void show_comparison(folvex_compare::Comparison result) {
    app.comparison =
        std::make_shared<CompareState>(CompareState{std::nullopt, std::move(result), {}, older, newer});
    app.choose_right_panel(RightPanel::Compare);
    frame();
    frame();
  }
};

TEST_F(CompareTab, ListsTheThreeKindsAndCarriesOutSelectMarkAndClear) {
  auto result = app.session.compare(older, newer);
  ASSERT_TRUE(result) << result.error().message();
  ASSERT_EQ(result->changes.size(), 3u);
  show_comparison(*result);
  const auto shown = labels(w::Role::Label);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 2),
            (std::vector<std::string>{"Compare", "3"}));
  const auto buttons = labels(w::Role::Button);
  for (const std::string row : {"+ \"extra\"", "\u2212 \"six\"", "\"nine\" \u2192 \"NINE\""})
    EXPECT_NE(std::ranges::find(buttons, row), buttons.end()) << row;
  const auto mark = std::ranges::find(buttons, "Mark as comments");
  ASSERT_NE(mark, buttons.end());
  EXPECT_EQ(*(mark + 1), "Report\u2026");
  EXPECT_EQ(*(mark + 2), "Clear");

  click("\"nine\" \u2192 \"NINE\"");
  ASSERT_TRUE(app.comparison);
  EXPECT_EQ(app.comparison->selected, 2u);
  ASSERT_TRUE(app.active()->rect_mark);
  EXPECT_EQ(app.active()->rect_mark->page, 0u);
  const auto &rect = result->changes[2].new_side.rects.front();
  EXPECT_FLOAT_EQ(app.active()->rect_mark->rect[0], static_cast<float>(rect[0]));
  // The differences become comments on the newer document in one undo step.
  click("Mark as comments");
  ASSERT_TRUE(app.toast);
  EXPECT_EQ(app.toast->text, "Added 3 comments");
  EXPECT_TRUE(app.session.find(newer)->unsaved);
  ASSERT_EQ(app.session.find(newer)->editor->undo.size(), 1u);
  EXPECT_EQ(app.session.find(newer)->editor->undo.back().label, "Mark differences");
  const auto &marks = app.session.find(newer)->info.annotations;
  ASSERT_EQ(marks.size(), 3u);
  for (const auto &mark : marks)
    EXPECT_EQ(mark.author, "Compare");
  // The report opens as a document of its own.
  app.toast.reset();
  const std::size_t views = app.views.size();
  const auto was = app.active_view;
  click("Report\u2026");
  EXPECT_FALSE(app.toast) << app.toast->text;
  ASSERT_EQ(app.views.size(), views + 1);
  EXPECT_EQ(app.session.find(app.views.back().doc)->name, "Compare Report.pdf");
  app.active_view = was;  // back to the compared document, whose panel lists the changes
  frame();
  click("Clear");
  EXPECT_FALSE(app.comparison);
  EXPECT_FALSE(app.panels.right);
}

TEST_F(CompareTab, AnotherDocumentShowsOnlyTheHint) {
  auto result = app.session.compare(older, newer);
  ASSERT_TRUE(result);
  show_comparison(*result);
  // The older document in front: the comparison is not about it.
  app.active_view = 0;
  frame();
  frame();
  const auto shown = labels(w::Role::Label);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Compare");
  EXPECT_NE(
      std::ranges::find(
          shown, "Compare this file with an older version: Compare files\u2026 in All tools."),
      shown.end());
  EXPECT_EQ(std::ranges::find(shown, "3"), shown.end());
  const auto buttons = labels(w::Role::Button);
  EXPECT_EQ(std::ranges::find(buttons, "Clear"), buttons.end());
}

// A difference on another page than the one shown: its row brings that page up, marked.
TEST_F(CompareTab, ADifferenceOnAnotherPageMovesTheViewThere) {
  open(blank_pdf(dir, "three.pdf", 3));
  newer = app.active()->doc;
  ASSERT_EQ(app.active()->page, 0u);
  folvex_compare::Comparison one;
  folvex_compare::Change c;
  c.new_side.text = "late";
  c.new_side.page = 2;
  c.new_side.rects = {{100, 200, 180, 214}};
  one.changes.push_back(c);
  show_comparison(std::move(one));
  click("+ \"late\"");
  EXPECT_EQ(app.active()->page, 2u);
  ASSERT_TRUE(app.active()->rect_mark);
  EXPECT_EQ(app.active()->rect_mark->page, 2u);
  EXPECT_EQ(app.active()->rect_mark->rect, (std::array<float, 4>{100, 200, 180, 214}));
}

struct LongCompareTab : CompareTab {
  // Tall enough for every row the list may draw.
  LongCompareTab() : CompareTab({1440, 90000}) {}
};

TEST_F(LongCompareTab, ListsTwoThousandOfTwentyFiveHundredDifferences) {
  folvex_compare::Comparison many;
  for (int i = 0; i < 2500; ++i) {
    folvex_compare::Change c;
    c.new_side.text = "w" + std::to_string(i);
    many.changes.push_back(c);
  }
  show_comparison(std::move(many));
  const auto shown = labels(w::Role::Label);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[1], "2500");
  const auto buttons = labels(w::Role::Button);
  const auto rows =
      std::ranges::count_if(buttons, [](const std::string &b) { return b.starts_with("+ \"w"); });
  EXPECT_EQ(rows, 2000);
  EXPECT_NE(std::ranges::find(buttons, "+ \"w1999\""), buttons.end());
  EXPECT_EQ(std::ranges::find(buttons, "+ \"w2000\""), buttons.end());
}

// The Compare Files dialog's choice and the comparison it starts, seen in frames.
struct CompareDialog : CompareTab {
  CompareDialog() { app.executor = nullptr; }  // commands run for real
  // The first button of the label: the drop-down shows its choice as its text.
  const w::WidgetNode *node(const std::vector<w::WidgetNode> &all, std::string_view label) {
    for (const auto &n : all)
      if (n.label == label && n.role == w::Role::Button)
        return &n;
    return nullptr;
  }
};

TEST_F(CompareDialog, ChoosesAnotherOpenTabAndComparingPaintsTheNewerPages) {
  app.execute("doc.compare");
  frame();
  auto all = nodes();
  const auto *old_file = node(all, "Old file:");
  ASSERT_TRUE(old_file);
  EXPECT_EQ(old_file->text, "old.pdf");
  EXPECT_EQ(std::ranges::count_if(all, [](const w::WidgetNode &n) {
              return n.label == "new.pdf" && n.role == w::Role::Label;
            }),
            1);
  ASSERT_TRUE(node(all, "Compare"));
  EXPECT_FALSE(node(all, "Compare")->states.disabled);
  click("Compare");
  EXPECT_FALSE(app.dialog);
  ASSERT_TRUE(app.comparison);
  EXPECT_EQ(app.comparison->older, older);
  EXPECT_EQ(app.comparison->newer, newer);
  EXPECT_EQ(app.panels.right, RightPanel::Compare);
  ASSERT_TRUE(app.toast);
  EXPECT_EQ(app.toast->text, "3 differences found");
  // The word rectangles in their kinds' colours; the pictures differ only where words changed.
  const auto &painted = app.active()->compare_marks;
  ASSERT_GE(painted.size(), 2u);
  EXPECT_EQ(painted[0].colour, folvex_ui::compare_ui::kind_colour(folvex_compare::Change::Kind::Inserted));
  EXPECT_EQ(painted[1].colour, folvex_ui::compare_ui::kind_colour(folvex_compare::Change::Kind::Replaced));
  const auto shown = labels(w::Role::Label);
  for (const std::string entry : {"1 Replaced", "1 Inserted", "1 Deleted"})
    EXPECT_NE(std::ranges::find(shown, entry), shown.end()) << entry;
  EXPECT_EQ(std::ranges::count_if(shown, [](const std::string &l) { return l.ends_with(" Visual"); }),
            1);
  // Cleared, the pages show nothing more and no tab.
  click("Clear");
  EXPECT_TRUE(app.active()->compare_marks.empty());
  EXPECT_FALSE(app.panels.right);
}

TEST_F(CompareDialog, WithOneDocumentOpenThereIsNothingToCompare) {
  // The older document closed: the choice is gone and Compare is disabled.
  app.close_tab(0);
  frame();
  ASSERT_EQ(app.views.size(), 1u);
  app.compare_old = older;
  app.execute("doc.compare");
  frame();
  const auto all = nodes();
  const auto *old_file = node(all, "Old file:");
  ASSERT_TRUE(old_file);
  EXPECT_EQ(old_file->text, "Open the older version first");
  EXPECT_FALSE(app.compare_old);
  ASSERT_TRUE(node(all, "Compare"));
  EXPECT_TRUE(node(all, "Compare")->states.disabled);
  click("Compare");
  EXPECT_TRUE(app.dialog);
  EXPECT_FALSE(app.comparison);
}

TEST_F(CompareDialog, SameTextsAndOneDifferenceSayTheirCount) {
  const auto same = words_pdf(dir, "same.pdf", "one two three four five six seven eight nine ten");
  const auto one = words_pdf(dir, "one.pdf", "one two three four five six seven eight nine TEN");
  for (const auto &[path, toast, rows] :
       {std::tuple{same, "The text is the same", 0}, std::tuple{one, "1 difference found", 1}}) {
    SCOPED_TRACE(toast);
    open(path);
    app.compare_old = older;
    app.run_compare();
    frame();
    ASSERT_TRUE(app.toast);
    EXPECT_EQ(app.toast->text, toast);
    ASSERT_TRUE(app.comparison);
    EXPECT_EQ(app.comparison->result.changes.size(), static_cast<std::size_t>(rows));
    const auto shown = labels(w::Role::Label);
    EXPECT_EQ(std::ranges::find(shown, "No differences in the text.") != shown.end(), rows == 0);
    if (rows == 0)
      for (const std::string entry : {"0 Replaced", "0 Inserted", "0 Deleted"})
        EXPECT_NE(std::ranges::find(shown, entry), shown.end()) << entry;
  }
  // A refused comparison leaves the last result and says why.
  const auto last = app.comparison;
  app.compare_old = folvex_engine::DocId{older.value + 1000};
  app.run_compare();
  EXPECT_EQ(app.comparison, last);
  ASSERT_TRUE(app.toast);
  EXPECT_EQ(app.toast->text, "no such document");
}

TEST(CompareHighlights, RegionsTouchingAWordOfTheirPageAreNotPaintedAgain) {
  using folvex_compare::Change;
  folvex_compare::Comparison comparison;
  Change word;
  word.kind = Change::Kind::Deleted;
  word.new_side.page = 1;
  word.new_side.rects = {{100, 100, 150, 110}};
  comparison.changes.push_back(word);
  Change none;  // no rectangle: nothing painted
  comparison.changes.push_back(none);
  const struct {
    std::size_t page;
    std::array<double, 4> rect;
    bool visual;
  } cases[] = {
      {1, {120, 105, 130, 108}, false},  // inside
      {1, {150, 110, 160, 120}, false},  // corners meet
      {1, {40, 95, 100, 105}, false},    // the word's left edge meets the region's right one
      {1, {151, 100, 160, 110}, true},   // a point to the right
      {1, {100, 111, 150, 120}, true},   // a point above
      {0, {120, 105, 130, 108}, true},   // same place on another page
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.page << " " << c.rect[0] << "," << c.rect[1]);
    const auto painted = folvex_ui::compare_ui::highlights(comparison, {{c.page, c.rect}});
    ASSERT_EQ(painted.size(), c.visual ? 2u : 1u);
    EXPECT_EQ(painted[0].colour, folvex_ui::compare_ui::kind_colour(Change::Kind::Deleted));
    EXPECT_EQ(painted[0].page, 1u);
    if (c.visual) {
      EXPECT_EQ(painted[1].colour, folvex_ui::compare_ui::visual_colour);
      EXPECT_EQ(painted[1].page, c.page);
    }
  }
  // Regions are tested against the words only: two overlapping regions are both painted.
  const auto two = folvex_ui::compare_ui::highlights(
      comparison, {{0, {0, 0, 10, 10}}, {0, {5, 5, 15, 15}}});
  EXPECT_EQ(two.size(), 3u);
}

// Three documents open, the unrelated one in the first tab: the dialog offers the version looked
// at last with the newer one's page count, not the first tab nor merely the last one in front.
TEST_F(CompareDialog, OffersTheVersionLastInFrontWithTheSamePageCount) {
  open(blank_pdf(dir, "report.pdf", 3));
  const folvex_engine::DocId report = app.active()->doc;
  // The tabs: report first, then old and new.
  std::rotate(app.views.begin(), app.views.end() - 1, app.views.end());
  const auto front = [&](folvex_engine::DocId doc) {
    for (std::size_t i = 0; i < app.views.size(); ++i)
      if (app.views[i].doc == doc)
        app.active_view = i;
    frame();
  };
  front(older);
  front(report);  // the last other one in front, with three pages
  front(newer);
  app.execute("doc.compare");
  frame();
  const auto all = nodes();
  const auto *old_file = node(all, "Old file:");
  ASSERT_TRUE(old_file);
  EXPECT_EQ(old_file->text, "old.pdf");
  EXPECT_EQ(app.compare_old, older);
  click("Compare");
  ASSERT_TRUE(app.comparison);
  EXPECT_EQ(app.comparison->older, older);
}

TEST(OfferedOlder, TheLastInFrontWithTheNewerPageCountElseTheLastInFrontElseTheFirstTab) {
  using folvex_engine::DocId;
  using folvex_ui::compare_ui::OlderCandidate;
  const std::vector<OlderCandidate> tabs = {
      {DocId{1}, "report.pdf", 3}, {DocId{2}, "v1.pdf", 2}, {DocId{3}, "v2.pdf", 2}};
  const struct {
    const char *why;
    std::vector<DocId> fronted;  // the most recent last
    std::size_t newer_pages;
    std::optional<DocId> offered;
  } cases[] = {
      {"same pages beats a later different count", {DocId{2}, DocId{1}, DocId{9}}, 2, DocId{2}},
      {"the later of two with the same pages", {DocId{2}, DocId{3}, DocId{1}}, 2, DocId{3}},
      {"no count matches: the last other in front", {DocId{2}, DocId{1}, DocId{9}}, 5, DocId{1}},
      {"closed and newer documents in the order are passed over", {DocId{7}, DocId{9}}, 5, DocId{1}},
      {"never in front: the first tab", {}, 3, DocId{1}},
      {"same pages never drawn in front, the later tab, beats another count", {DocId{1}}, 2,
       DocId{3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(folvex_ui::compare_ui::offered_older(tabs, c.fronted, c.newer_pages), c.offered);
  }
  EXPECT_EQ(folvex_ui::compare_ui::offered_older({}, std::vector<DocId>{DocId{1}}, 1),
            std::nullopt);
}

// Versions whose words differ in one place and whose grey block moved: the notice, the header,
// the legend and the list all count the block's two places as "Visual", and a Visual row shows
// its place.
struct CompareBlocks : CompareDialog {
  CompareBlocks() {
    open(words_pdf(dir, "old-block.pdf", "one two three", "100 300 120 120"));
    older = app.active()->doc;
    open(words_pdf(dir, "new-block.pdf", "one two THREE", "360 300 120 120"));
    newer = app.active()->doc;
  }
};

TEST_F(CompareBlocks, TheNoticeTheHeaderTheLegendAndTheListCountTheSameDifferences) {
  app.compare_old = older;
  app.run_compare();
  frame();
  frame();
  ASSERT_TRUE(app.comparison);
  ASSERT_EQ(app.comparison->result.changes.size(), 1u);
  const std::size_t places = app.comparison->regions.size();
  ASSERT_GE(places, 1u) << "the moved block differs as a picture";
  const auto shown = labels(w::Role::Label);
  std::size_t legend = 0;
  for (const std::string kind : {" Replaced", " Inserted", " Deleted", " Visual"}) {
    const auto entry = std::ranges::find_if(
        shown, [&](const std::string &l) { return l.ends_with(kind) && l.size() > kind.size(); });
    ASSERT_NE(entry, shown.end()) << kind;
    legend += std::stoul(*entry);
  }
  EXPECT_NE(std::ranges::find(shown, std::to_string(places) + " Visual"), shown.end());
  ASSERT_TRUE(app.toast);
  EXPECT_EQ(app.toast->text, std::to_string(legend) + " differences found");
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[1], std::to_string(legend));  // the header's count
  const auto buttons = labels(w::Role::Button);
  EXPECT_EQ(std::ranges::count(buttons, visual_row), static_cast<std::ptrdiff_t>(places));
  EXPECT_NE(std::ranges::find(buttons, "\"three\" \u2192 \"THREE\""), buttons.end());
  // No Visual place lies on the changed word; together they cover the block's old and new places.
  const auto &word = app.comparison->result.changes[0].new_side.rects.front();
  double left = 612, right = 0;
  for (const auto &place : app.comparison->regions) {
    EXPECT_TRUE(place.rect[0] > word[2] || place.rect[2] < word[0] || place.rect[1] > word[3] ||
                place.rect[3] < word[1]);
    left = std::min(left, place.rect[0]);
    right = std::max(right, place.rect[2]);
  }
  EXPECT_LE(left, 101);
  EXPECT_GE(right, 479);
  // A Visual row brings up its place.
  click(visual_row);
  EXPECT_EQ(app.comparison->selected, 1u);
  ASSERT_TRUE(app.active()->rect_mark);
  const auto &place = app.comparison->regions.front().rect;
  EXPECT_EQ(app.active()->rect_mark->rect,
            (std::array<float, 4>{static_cast<float>(place[0]), static_cast<float>(place[1]),
                                  static_cast<float>(place[2]), static_cast<float>(place[3])}));
}

// Clear after two comparisons, one on each version: no document keeps highlights or the tab, no
// mode change brings the tab back, and the settings keep no Compare tab for the next start.
TEST_F(CompareDialog, ClearTakesTheComparisonOffEveryDocumentAndOutOfTheSettings) {
  app.active_view = 0;
  frame();
  app.compare_old = newer;
  app.run_compare();  // the older version painted, compared with the newer
  app.active_view = 1;
  frame();
  app.compare_old = older;
  app.run_compare();
  frame();
  EXPECT_TRUE(app.views[0].compare_marks.empty()) << "the first comparison's highlights went";
  EXPECT_FALSE(app.views[1].compare_marks.empty());
  app.panels.saved_right = RightPanel::Compare;  // as reading mode keeps it
  ASSERT_EQ(app.panels.right, RightPanel::Compare);
  const auto stored = folvex_platform::json::parse(app.persist(), 512);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->find("docking_right")->is_null()) << "a comparison is not kept";
  click("Clear");
  EXPECT_FALSE(app.comparison);
  for (const auto &view : app.views)
    EXPECT_TRUE(view.compare_marks.empty());
  EXPECT_FALSE(app.panels.right);
  EXPECT_FALSE(app.panels.saved_right);
  for (const std::size_t tab : {0u, 1u}) {
    app.active_view = tab;
    frame();
    EXPECT_FALSE(app.panels.right) << tab;
  }
  // A store written before, holding the Compare tab, opens without it.
  auto restarted = folvex_ui::FolvexApp::make();
  restarted.restore(R"({"docking":)" +
                    folvex_platform::json::write(folvex_ui::docking::write_workspace(
                        folvex_ui::docking::Workspace::make_default())) +
                    R"(,"docking_right":"Compare"})");
  EXPECT_FALSE(restarted.panels.right);
}

} // namespace
