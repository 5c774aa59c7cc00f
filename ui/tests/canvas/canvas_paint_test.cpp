// The page body's choices: whole image or tiles at the texture cap, the tiles over the visible
// part, the placeholder texts, the current page, and the frame's sorted render list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "folvex/ui/canvas/page_layout.h"
#include "folvex/ui/canvas/page_paint.h"
#include "folvex/ui/canvas/window_textures.h"
#include "../support/canvas_test_support.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
using folvex_render::raster::RenderKind;
using folvex_render::raster::Tile;

TEST(CanvasPaint, TheTextureCapSwitchesToTiles) {
  // 612 × 792 points; the longer side decides.
  const float at_cap = 4096.0f / 792.0f;
  const RasterPlan whole = plan_raster(612, 792, at_cap, render_key(at_cap), 4096, nullptr);
  EXPECT_FALSE(whole.tiles) << "exactly the cap is one texture";
  const float past = 4097.0f / 792.0f;
  const RasterPlan tiled = plan_raster(612, 792, past, render_key(past), 4096, nullptr);
  EXPECT_TRUE(tiled.tiles);
  EXPECT_FLOAT_EQ(tiled.scale, 4096.0f / 792.0f) << "the capped base image";
  EXPECT_EQ(tiled.key, static_cast<std::uint64_t>(std::llround(4096.0 / 792.0 * 65536.0)));

  // A cached image at least as fine as the base keeps its own scale in the want.
  auto finer = std::make_shared<Texture>();
  const std::uint64_t finer_key = render_key(5.2f);
  PageTex cached{finer, finer_key};
  const RasterPlan kept = plan_raster(612, 792, 8.0f, render_key(8.0f), 4096, &cached);
  EXPECT_TRUE(kept.tiles);
  EXPECT_EQ(kept.key, finer_key);
  // A coarser one, or a stale one, does not.
  cached.key = render_key(2.0f);
  EXPECT_NE(plan_raster(612, 792, 8.0f, render_key(8.0f), 4096, &cached).key, cached.key);
  cached.key = stale_key;
  EXPECT_NE(plan_raster(612, 792, 8.0f, render_key(8.0f), 4096, &cached).key, stale_key);
  // A tiny page counts as one point.
  EXPECT_FALSE(plan_raster(0.1f, 0.1f, 4000.0f, 1, 4096, nullptr).tiles);
}

TEST(CanvasPaint, TilesCoverOnlyTheVisiblePart) {
  // 612 × 792 at scale 8: 4896 × 6336 pixels, 5 columns and 7 rows of 1024.
  const auto all = tiles_for(612, 792, 8.0f, 0, 0, 1, 1);
  EXPECT_EQ(all.size(), 35u);
  EXPECT_EQ(all.back().tile, (Tile{4096, 6144, 800, 192})) << "edge tiles are cut to the raster";
  const auto some = tiles_for(612, 792, 8.0f, 0.25f, 0.5f, 0.3f, 0.51f);
  ASSERT_EQ(some.size(), 1u);
  EXPECT_EQ(some[0].column, 1u);
  EXPECT_EQ(some[0].row, 3u);
  EXPECT_EQ(some[0].tile, (Tile{1024, 3072, 1024, 1024}));
  // A range ending inside the last pixel of a tile does not take the next tile.
  const auto edge = tiles_for(612, 792, 8.0f, 0, 0, 1023.5f / 4896.0f, 1023.5f / 6336.0f);
  EXPECT_EQ(edge.size(), 1u);
  EXPECT_TRUE(tiles_for(612, 792, 8.0f, 0.5f, 0.5f, 0.5f, 0.5f).size() <= 1u);
}

TEST(CanvasPaint, PlaceholderTextsChangeAfterSixSeconds) {
  EXPECT_EQ(placeholder_text(0.0), "Rendering\u2026");
  EXPECT_EQ(placeholder_text(6.0), "Rendering\u2026") << "six seconds exactly still renders";
  EXPECT_EQ(placeholder_text(6.01), "Still rendering \u2014 this page is unusually complex\u2026");
}

TEST(CanvasPaint, TheMostVisiblePageBecomesCurrent) {
  struct Case {
    const char* name;
    std::size_t current;
    std::vector<std::tuple<std::size_t, float, float>> visits;  // page, visible, full
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"an earlier page of (nearly) equal height stays best", 5, {{0, 300, 1056}, {1, 300.4f, 1056}}, 0},
      {"a clearly larger page wins", 5, {{0, 300, 1056}, {1, 301, 1056}}, 1},
      {"the current page stays while wholly visible", 1, {{0, 700, 1056}, {1, 400, 400}}, 1},
      {"the current page stays while about as visible as the best", 1, {{0, 500, 1056}, {1, 499.6f, 1056}}, 1},
      {"a current page not visited gives way", 9, {{0, -0.4f, 1056}}, 0},
      {"nothing visible keeps the current page", 9, {{0, -3, 1056}}, 9},
  };
  for (const Case& c : cases) {
    CurrentPage t(c.current);
    for (const auto& [p, vis, full] : c.visits) t.visit(p, vis, full);
    EXPECT_EQ(t.result(), c.expected) << c.name;
  }
}

TEST(CanvasPaint, WantsAreSortedAndTilesOfOtherScalesAndFarPagesGo) {
  DocView view = DocView::make({}, letter_pages(10), {});
  view.page = 4;
  const std::uint64_t key = render_key(8.0f), other = render_key(6.0f);
  const auto tile = [](std::uint32_t x) { return Tile{x, 0, 1024, 1024}; };
  auto tex = std::make_shared<Texture>();
  view.tile_tex[{4, key, 0, 0}] = tex;
  view.tile_tex[{4, other, 1, 0}] = tex;    // page 4 wants tiles: kept
  view.tile_tex[{5, other, 0, 0}] = tex;    // near, other scale, no tile wants: goes
  view.tile_tex[{8, key, 0, 0}] = tex;      // three pages away: goes
  view.page_texts[4] = nullptr;
  std::vector<RenderWant> wants = {
      {6, 2.0f, 1, std::nullopt},   // not visible
      {4, 8.0f, key, tile(1024)},
      {5, 2.0f, 1, std::nullopt},
      {4, 2.0f, 1, std::nullopt},
  };
  take_wants(view, wants, {4, 5}, 8.0f, key, true);
  ASSERT_EQ(view.frame_requests.size(), 5u);
  EXPECT_EQ(view.frame_requests[0].page, 4u);
  EXPECT_FALSE(view.frame_requests[0].tile) << "a page's whole image before its tiles";
  EXPECT_EQ(view.frame_requests[1].page, 4u);
  EXPECT_TRUE(view.frame_requests[1].tile);
  EXPECT_EQ(view.frame_requests[2].page, 5u);
  EXPECT_EQ(view.frame_requests[3].page, 6u) << "hidden pages last";
  EXPECT_EQ(view.frame_requests[4].kind, RenderKind::Text) << "page 5's text; page 4's is cached";
  EXPECT_EQ(view.frame_requests[4].page, 5u);
  EXPECT_EQ(view.visible_pages, (std::set<std::size_t>{4, 5}));
  EXPECT_EQ(view.tile_tex.size(), 2u);
  EXPECT_TRUE(view.tile_tex.contains({4, key, 0, 0}));
  EXPECT_TRUE(view.tile_tex.contains({4, other, 1, 0}));

  // The hand tool asks for no texts; an open search asks for every page's from the current on.
  take_wants(view, {}, {4}, 8.0f, key, false);
  EXPECT_TRUE(view.frame_requests.empty());
  view.find.emplace().query = "  potato ";
  take_wants(view, {}, {4}, 8.0f, key, false);
  ASSERT_EQ(view.frame_requests.size(), 9u);
  EXPECT_EQ(view.frame_requests[0].page, 5u);
  EXPECT_EQ(view.frame_requests.back().page, 3u) << "wrapping round";
  // A page searched already whose text was dropped is not asked for again by the search.
  view.find_done = {7};
  take_wants(view, {}, {4}, 8.0f, key, false);
  EXPECT_EQ(view.frame_requests.size(), 8u);
  EXPECT_TRUE(std::ranges::none_of(view.frame_requests, [](const auto& r) { return r.page == 7; }));
}

TEST(CanvasPaint, AtMostSixtyFourTilesOfOtherScalesStayClosestFirst) {
  DocView view = DocView::make({}, letter_pages(3), {});
  const std::uint64_t key = render_key(8.0f);
  auto tex = std::make_shared<Texture>();
  for (std::uint32_t i = 0; i < 40; ++i) {
    view.tile_tex[{0, render_key(6.0f), i, 0}] = tex;  // closer in scale
    view.tile_tex[{0, render_key(2.0f), i, 0}] = tex;
  }
  take_wants(view, {{0, 8.0f, key, Tile{0, 0, 1024, 1024}}}, {0}, 8.0f, key, false);
  EXPECT_EQ(view.tile_tex.size(), 64u);
  const auto closer = std::ranges::count_if(
      view.tile_tex, [&](const auto& e) { return std::get<1>(e.first) == render_key(6.0f); });
  EXPECT_EQ(closer, 40);
}

TEST(CanvasPaint, TheShadowPictureIsOpaqueInTheMiddleAndClearAtTheEdge) {
  const auto px = shadow_pixels(14);
  ASSERT_EQ(px.size(), 56u * 56u);
  const auto alpha = [&](std::size_t x, std::size_t y) { return px[y * 56 + x] >> 24; };
  EXPECT_GE(alpha(28, 28), 250u);
  EXPECT_LE(alpha(0, 0), 1u);
  EXPECT_GT(alpha(14, 28), 100u);
  EXPECT_LT(alpha(14, 28), 160u) << "half covered on the box's edge";
}

}  // namespace
}  // namespace folvex_ui_tests
