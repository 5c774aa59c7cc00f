// The Compare tab in headless frames of the application over two generated versions of a text:
// the count, the three row forms, a click that selects and shows the difference, the refusals of
// marking, Clear, the 2,000-row bound and the hint for a document the comparison is not about.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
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

std::filesystem::path words_pdf(const folvex_testing::TempDir &dir, std::string_view name,
                                std::string_view words) {
  const std::string content = "BT /F1 14 Tf 72 700 Td (" + std::string(words) + ") Tj ET";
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
        std::make_shared<CompareState>(CompareState{std::nullopt, std::move(result), older, newer});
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
  // Marking is the engine's; until it marks, its refusal is shown and nothing changes.
  click("Mark as comments");
  ASSERT_TRUE(app.toast);
  EXPECT_NE(app.toast->text.find("isn't available in this version"), std::string::npos)
      << app.toast->text;
  EXPECT_FALSE(app.session.find(newer)->unsaved);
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
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"}};
  for (std::uint32_t id = 3; id <= 5; ++id)
    objects.emplace_back(id, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  const auto three = dir.path() / "three.pdf";
  folvex_testing::write_file(three, folvex_testing::pdf_with_objects(objects));
  open(three);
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
  LongCompareTab() : CompareTab({1440, 60000}) {}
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

} // namespace
