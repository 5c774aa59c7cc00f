// Fit zoom, page rectangles of the three layouts, render keys and the scroll offsets of the
// view's one-shot targets.
#include <gtest/gtest.h>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/page_layout.h"
#include "../support/canvas_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_render::inspect::DocInfo;
using folvex_render::inspect::PageInfo;
using namespace folvex_ui::canvas;


TEST(CanvasLayout, ContinuousAtHundredPercent) {
  const auto info = letter_pages(3);
  auto v = DocView::make({}, info, ViewDefaults{});
  v.zoom = 1.0f;
  // At 4/3 pixels a point a letter page is 816 by 1056. It is centred at (1000 - 816) / 2 = 92,
  // starts below a 28 pixel margin and ends at 1084; the next page follows after a gap of 14.
  const auto l = lay_out_pages(v, info.pages, 1000.0f);
  EXPECT_EQ(l.content_width, 1000.0f);
  ASSERT_EQ(l.rects.size(), 3u);
  EXPECT_FLOAT_EQ(l.rects[0].x0, 92.0f);
  EXPECT_FLOAT_EQ(l.rects[0].y0, 28.0f);
  EXPECT_FLOAT_EQ(l.rects[0].y1, 1084.0f);
  EXPECT_FLOAT_EQ(l.rects[1].y0, 1098.0f);
  EXPECT_EQ(l.drawn, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_FLOAT_EQ(l.content_height, l.rects[2].y1 + 28.0f);
  EXPECT_EQ(l.origin, 0.0f);
  // Wider than the canvas: at least 70 points from the left edge.
  v.zoom = 2.0f;
  const auto wide = lay_out_pages(v, info.pages, 1000.0f);
  EXPECT_FLOAT_EQ(wide.content_width, 1632.0f + 140.0f);
  EXPECT_FLOAT_EQ(wide.rects[0].x0, 70.0f);
}

TEST(CanvasLayout, FitZooms) {
  const auto info = letter_pages(4);
  auto v = DocView::make({}, info, ViewDefaults{});
  v.layout = PageLayout::TwoUp;
  v.fit = Fit::Width;
  // The side margins (140) and the gap between the pages (14) come off the width before two pages
  // share it: 1046 / 1632.
  EXPECT_NEAR(fit_zoom(v, info.pages, 1200.0f, 800.0f), 0.6409f, 1e-4);
  v.layout = PageLayout::Continuous;
  v.fit = Fit::Height;
  EXPECT_FLOAT_EQ(fit_zoom(v, info.pages, 1200.0f, 800.0f), 744.0f / (792.0f * 4 / 3));
  v.fit = Fit::Page;
  v.rotation = 90;  // the page lies on its side: its 612 points are the height
  // The width would allow 1060 / 1056, about 1.004, and the height only 744 / 816, about 0.912, so
  // the height decides.
  EXPECT_FLOAT_EQ(fit_zoom(v, info.pages, 1200.0f, 800.0f),
                  std::min(1060.0f / (792.0f * 4 / 3), 744.0f / (612.0f * 4 / 3)));
  v.fit = Fit::None;
  // Without a fit mode the view's own zoom is returned, but still held to the upper limit of 64.
  v.zoom = 500.0f;
  EXPECT_EQ(fit_zoom(v, info.pages, 1200.0f, 800.0f), 64.0f);
  v.fit = Fit::Height;
  // The margins of 56 exceed the canvas height of 10, so the unclamped result would be negative.
  EXPECT_EQ(fit_zoom(v, info.pages, 10.0f, 10.0f), 0.08f) << "a tiny canvas clamps";
}

TEST(CanvasLayout, TwoUpWithCoverPage) {
  const auto info = letter_pages(4);
  auto v = DocView::make({}, info, ViewDefaults{});
  v.layout = PageLayout::TwoUp;
  v.cover_page = true;
  v.zoom = 0.5f;
  const float w = 612.0f * 0.5f * 4 / 3, h = 792.0f * 0.5f * 4 / 3;
  const auto l = lay_out_pages(v, info.pages, 1000.0f);
  ASSERT_EQ(l.rects.size(), 4u);
  // A page is 408 wide, so a row of two takes 830 and starts at 85; the right-hand column is then
  // at 85 + 408 + 14 = 507. The cover keeps that column, whereas a lone last page is centred.
  EXPECT_FLOAT_EQ(l.rects[0].x0, 507.0f) << "the cover stands in the right-hand column";
  EXPECT_FLOAT_EQ(l.rects[0].y0, 28.0f);
  const float row_x = 0.5f * (1000.0f - (2 * w + 14));
  EXPECT_FLOAT_EQ(l.rects[1].x0, row_x);
  EXPECT_FLOAT_EQ(l.rects[2].x0, row_x + w + 14);
  EXPECT_FLOAT_EQ(l.rects[1].y0, 28.0f + h + 14);
  EXPECT_FLOAT_EQ(l.rects[3].y0, 28.0f + 2 * (h + 14));
  EXPECT_FLOAT_EQ(l.rects[3].x0, 0.5f * (1000.0f - w)) << "the last row holds one page";
  v.cover_page = false;
  const auto pairs = lay_out_pages(v, info.pages, 1000.0f);
  EXPECT_FLOAT_EQ(pairs.rects[1].x0, row_x + w + 14);
  EXPECT_FLOAT_EQ(pairs.rects[1].y0, 28.0f);
}

TEST(CanvasLayout, SinglePageDrawsTheCurrentOne) {
  auto info = letter_pages(3);
  info.pages[1].view_width = 300;
  info.pages[1].view_height = 400;
  auto v = DocView::make({}, info, ViewDefaults{});
  v.layout = PageLayout::Single;
  v.zoom = 1.0f;
  v.page = 1;
  const auto l = lay_out_pages(v, info.pages, 1000.0f);
  EXPECT_EQ(l.drawn, (std::vector<std::size_t>{1}));
  EXPECT_FLOAT_EQ(l.content_height, 400.0f * 4 / 3 + 56.0f);
  // The rectangles keep one entry per page, indexed by page number, even though one is drawn. The
  // origin is what has to be subtracted to put the current page's top 28 pixels down.
  EXPECT_FLOAT_EQ(l.origin, l.rects[1].y0 - 28.0f);
}

TEST(CanvasLayout, RenderKeys) {
  EXPECT_EQ(render_key(render_scale(1.0f, 1.0f)), 87381u);
  // The key is the scale times 65536, rounded to nearest: 8/3 gives 174762.67, which cutting off
  // would turn into 174762.
  EXPECT_EQ(render_key(render_scale(1.0f, 2.0f)), 174763u);
  EXPECT_EQ(render_key(1.0f), 65536u);
}

TEST(CanvasLayout, ScrollTargets) {
  const auto info = letter_pages(3);
  auto v = DocView::make({}, info, ViewDefaults{});
  v.zoom = 1.0f;
  const auto l = lay_out_pages(v, info.pages, 1000.0f);
  // A new view starts with a target at the top left corner. Taking it here leaves the later calls
  // with only the targets set just before them.
  auto first = take_scroll_targets(v, l, 1000, 800);
  EXPECT_EQ(first.x, 0.0f);
  EXPECT_EQ(first.y, 0.0f);
  v.go_to_page(1);
  auto s = take_scroll_targets(v, l, 1000, 800);
  EXPECT_FALSE(s.x);
  EXPECT_FLOAT_EQ(*s.y, 1098.0f - 14.0f);
  EXPECT_FALSE(v.scroll_request) << "taken";
  v.zoom_anchor = ZoomAnchor{0, {0.5f, 0.5f}, {400, 300}};
  auto a = take_scroll_targets(v, l, 1000, 800);
  // The anchor keeps the middle of page 0 under canvas point (400, 300). The middle lies 408 and
  // 528 pixels into the page, so the offsets are 100 and 256.
  EXPECT_FLOAT_EQ(*a.x, 92.0f + 408.0f - 400.0f);
  EXPECT_FLOAT_EQ(*a.y, 28.0f + 528.0f - 300.0f);
  v.dest_target = DestTarget{std::nullopt, 1.0f, 2, {70, 0}};
  auto d = take_scroll_targets(v, l, 1000, 800);
  EXPECT_FALSE(d.x);
  // Height 0 is the bottom edge of page 2, at 3224 in a content 3252 high. The furthest an 800
  // pixel canvas can scroll is 2452.
  EXPECT_FLOAT_EQ(*d.y, l.content_height - 800.0f) << "clamped to the content";
}

}  // namespace
}  // namespace folvex_ui_tests
