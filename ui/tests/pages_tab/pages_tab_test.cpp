// The Pages tab's arithmetic: cell sizes (bounded for slivers of pages), the drop slot, what a
// drop does to the order, the current page and the selection, and deleting the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/pages_tab/pages_tab.h"

namespace {

namespace pt = folvex_ui::pages_tab;
using folvex_ui::canvas::DocView;

TEST(PagesTabCells, FollowThePageShapeWithinEightWidths) {
  struct Case {
    float available, page_w, page_h;
    pt::Size cell;
  };
  const std::vector<Case> cases = {
      {400, 612, 792, {166, 150 * 792.0f / 612 + 16}}, // portrait at the full 150
      {100, 612, 612, {76, 76}},                       // a narrow panel: 60-point thumbnails
      {400, 792, 612, {166, 150 * 612.0f / 792 + 16}}, // landscape
      // A page of zero width is taken as 1 point wide; its area stops at 8 widths.
      {400, 0, 792, {166, 8 * 150 + 16}},
      {400, 1, 14400, {166, 8 * 150 + 16}},
      {400, 612, 0, {166, 16}},
      {30, 612, 792, {17, 792.0f / 612 + 16}}, // never below a 1-point thumbnail
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.available << " " << c.page_w << "x" << c.page_h);
    const pt::Size got = pt::cell_size(pt::thumb_width(c.available), c.page_w, c.page_h);
    EXPECT_FLOAT_EQ(got.w, c.cell.w);
    EXPECT_FLOAT_EQ(got.h, c.cell.h);
  }
}

TEST(PagesTabCells, ThousandsOfSliversStayTellableApartForDrops) {
  // 20,000 zero-width pages: without the bound the column would pass float precision and a
  // pointer over one cell would find its neighbour.
  std::vector<std::pair<float, float>> cells;
  float y = 0;
  for (int i = 0; i < 20000; ++i) {
    const pt::Size s = pt::cell_size(150, 0, 792);
    cells.emplace_back(y, y + s.h);
    y += s.h + 20 + pt::page_gap;
  }
  for (const std::size_t i : {0u, 9999u, 19998u}) {
    const float upper = cells[i].first + 10;
    EXPECT_EQ(pt::drop_slot(cells, upper), i);
    EXPECT_EQ(pt::drop_slot(cells, cells[i].second - 10), i + 1);
  }
}

TEST(PagesTabCells, ATallPageIsFittedIntoItsBoundedArea) {
  const pt::Box area{0, 0, 150, 1200};
  EXPECT_EQ(pt::image_box(area, 612, 792), area);
  const pt::Box tall = pt::image_box(area, 1, 14400);
  EXPECT_FLOAT_EQ(tall.y1 - tall.y0, 1200);
  EXPECT_NEAR(tall.x1 - tall.x0, 1200.0f / 14400, 1e-4);
  EXPECT_NEAR((tall.x0 + tall.x1) / 2, 75, 1e-4);
}

TEST(PagesTabDrop, SlotIsTheNearestCentreAndPlusOneBelowIt) {
  const std::vector<std::pair<float, float>> cells = {{0, 100}, {120, 220}, {240, 340}};
  struct Case {
    float y;
    std::size_t slot;
  };
  for (const Case c : std::vector<Case>{{-50, 0}, {49, 0}, {50, 1}, {110, 1}, {170, 2}, {500, 3}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(pt::drop_slot(cells, c.y), c.slot);
  }
  EXPECT_EQ(pt::drop_slot({}, 10), std::nullopt);
}

TEST(PagesTabDrop, MovesTheBlockAndFollowsTheCurrentPage) {
  struct Case {
    std::vector<std::size_t> dragged;
    std::size_t slot, current;
    std::optional<pt::Drop> want;
  };
  const std::vector<Case> cases = {
      // Pages 1 and 2 of six before page 5: the order becomes 0, 3, 4, 1, 2, 5.
      {{1, 2}, 5, 0, pt::Drop{3, 0, {3, 4}}},
      {{1, 2}, 5, 2, pt::Drop{3, 4, {3, 4}}}, // the current page moves with the block
      {{1, 2}, 5, 4, pt::Drop{3, 2, {3, 4}}}, // a page behind the block moves up
      {{4}, 0, 1, pt::Drop{0, 2, {0}}},
      {{0, 3}, 6, 2, pt::Drop{4, 1, {4, 5}}}, // not a run: any slot moves them
      {{0, 3}, 1, 1, pt::Drop{0, 2, {0, 1}}}, // 0, 3, 1, 2, 4, 5
      // A run dropped from its first page to one past its last changes nothing.
      {{2, 3}, 2, 0, std::nullopt},
      {{2, 3}, 3, 0, std::nullopt},
      {{2, 3}, 4, 0, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.dragged) + " at " + std::to_string(c.slot));
    EXPECT_EQ(pt::drop(c.dragged, c.slot, c.current), c.want);
  }
}

DocView pages_view(std::size_t count, std::size_t current, std::vector<std::size_t> selected) {
  DocView view;
  view.page_count = count;
  view.page = current;
  view.selected_pages = std::move(selected);
  view.select_anchor = current;
  return view;
}

TEST(PagesTabDelete, TakesTheSelectionOrTheCurrentPageAndKeepsOnePage) {
  struct Case {
    std::size_t count, current;
    std::vector<std::size_t> selected;
    std::vector<std::uint64_t> deleted; // empty: nothing
    std::size_t current_after;
  };
  const std::vector<Case> cases = {
      {6, 2, {}, {2}, 2},                // the current page alone; the next one takes its place
      {6, 5, {}, {5}, 4},                // the last page: the one before
      {6, 3, {1, 2}, {1, 2}, 1},         // the current page survives, two places up
      {6, 1, {1, 2}, {1, 2}, 1},         // on a deleted page: the page that followed them
      {6, 0, {0, 1, 2, 3, 4, 5}, {}, 0}, // every page: nothing
      {1, 0, {}, {}, 0},                 // a one-page document
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.selected) + " on " + std::to_string(c.current));
    DocView view = pages_view(c.count, c.current, c.selected);
    const auto edit = pt::delete_pages(view, c.count);
    if (c.deleted.empty()) {
      EXPECT_FALSE(edit);
      EXPECT_EQ(view.selected_pages, c.selected);
      continue;
    }
    ASSERT_TRUE(edit);
    const auto *pages = std::get_if<folvex_engine::edits::DeletePages>(&edit->value);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->pages, c.deleted);
    EXPECT_EQ(view.page, c.current_after);
    EXPECT_TRUE(view.selected_pages.empty());
    EXPECT_FALSE(view.select_anchor);
  }
}

} // namespace
