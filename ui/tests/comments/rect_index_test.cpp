// The grid of comment rectangles: the hit test through it finds what the scan of the page's whole
// list finds, and the cache builds it again when the summary changes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "folvex/ui/comments/page_cx.h"
#include "folvex/ui/comments/rect_index.h"
#include "../support/comments_test_support.h"

namespace {

using namespace folvex_ui::comments;
using folvex_ui::canvas::Vec2;
namespace fx = folvex_ui_tests::comments_fixture;

// Three pages of mixed comments: small and page-wide ones, some off the page, inverted or not
// finite, text markup whose quadrilaterals leave its rectangle, replies and pop-ups.
fx::DocInfo mixed_summary() {
  fx::DocInfo info;
  info.pages = {fx::page_of(612, 792), fx::page_of(300, 200, 90), fx::page_of(612, 792)};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> at(-40.0f, 820.0f), size(0.5f, 30.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::uint64_t page : {0u, 1u}) {
    std::uint64_t index = 0;
    for (int i = 0; i < 400; ++i) {
      const float x = at(random), y = at(random);
      const float w = i % 50 == 0 ? 700.0f : size(random), h = i % 50 == 0 ? 500.0f : size(random);
      std::array<float, 4> rect{x, y, x + w, y + h};
      if (i % 37 == 0) rect = {x + w, y + h, x, y};  // written the wrong way round
      if (i == 111) rect = {nan, y, x + w, y + h};
      auto a = fx::comment(i % 5 == 0 ? "Highlight" : "Square", rect, index++, page);
      if (a.subtype == "Highlight") a.quads = {{x - 20, y + 60, x + 5, y + 60, x - 20, y + 50, x + 5, y + 50}};
      if (i % 9 == 0) a.in_reply_to = "r";
      if (i % 11 == 0) a.subtype = "Popup";
      info.annotations.push_back(std::move(a));
    }
  }
  return info;
}

TEST(CommentRectIndex, HitsThroughTheGridAgreeWithTheScanOfTheWholePage) {
  const fx::DocInfo info = mixed_summary();
  const RectIndex index = RectIndex::build(info);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coord(-100.0f, 1300.0f);
  for (const std::size_t page : {0u, 1u, 2u}) {
    for (const float scale : {0.05f, 1.0f, 3.0f}) {
      for (const std::uint16_t turn : {0, 90}) {
        SCOPED_TRACE(testing::Message() << "page " << page << ", scale " << scale << ", view " << turn);
        PageCx scan = fx::context_for(info, page, scale, {10, 20}, turn);
        PageCx grid = scan;
        grid.index = &index;
        int found = 0;
        for (int i = 0; i < 3000; ++i) {
          const Vec2 p{coord(random) * scale + 10, coord(random) * scale + 20};
          const Annotation* want = scan.hit(p);
          found += want != nullptr;
          ASSERT_EQ(grid.hit(p), want) << p.x << ", " << p.y;
        }
        // The comparison says something only where there were comments to find.
        if (page != 2) EXPECT_GT(found, 50);
        // Right on the edges of each comment, inside and just outside the slop.
        for (const auto& a : scan.page_annotations()) {
          const auto r = scan.rect_to_screen({a.rect[0], a.rect[1], a.rect[2], a.rect[3]});
          for (const float d : {2.9f, 3.1f}) {
            for (const Vec2 p : {Vec2{r.x0 - d, r.y0}, Vec2{r.x1 + d, r.y1}, Vec2{r.x0, r.y1 + d}})
              ASSERT_EQ(grid.hit(p), scan.hit(p)) << p.x << ", " << p.y;
          }
        }
      }
    }
  }
}

TEST(CommentRectIndex, FindTakesTheCommentByItsIndexOnThePage) {
  const fx::DocInfo info = mixed_summary();
  const RectIndex index = RectIndex::build(info);
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "through the grid" : "by the list");
    PageCx cx = fx::context_for(info, 1);
    if (indexed) cx.index = &index;
    for (const std::size_t i : {0u, 1u, 2u, 9u, 11u, 200u, 399u}) {
      SCOPED_TRACE(i);
      const auto& entry = info.annotations[400 + i];
      EXPECT_EQ(cx.find(i), top_level(entry) ? &entry : nullptr);
    }
    EXPECT_EQ(cx.find(400), nullptr);
    EXPECT_EQ(fx::context_for(info, 2).find(0), nullptr) << "a page without comments";
  }
  // Entries out of their index order (a reply after its thread, then the next comment) are
  // still found, either way.
  fx::DocInfo threaded;
  threaded.pages = {fx::page_of(612, 792)};
  threaded.annotations = {fx::comment("Square", {0, 0, 10, 10}, 0),
                          fx::comment("Text", {0, 0, 10, 10}, 5),
                          fx::comment("Square", {0, 0, 10, 10}, 2)};
  threaded.annotations[1].in_reply_to = "the square";
  const RectIndex threaded_index = RectIndex::build(threaded);
  PageCx cx = fx::context_for(threaded, 0);
  EXPECT_EQ(cx.find(2), &threaded.annotations[2]);
  EXPECT_EQ(cx.find(5), nullptr) << "a reply is not a comment of the page";
  cx.index = &threaded_index;
  EXPECT_EQ(cx.find(2), &threaded.annotations[2]);
  EXPECT_EQ(cx.find(5), nullptr);
}

TEST(CommentRectIndex, TheCacheBuildsAgainWhenTheSummaryChanges) {
  fx::DocInfo info;
  info.pages = {fx::page_of(612, 792)};
  info.annotations = {fx::comment("Square", {100, 100, 120, 120}, 0)};
  RectIndexCache cache;
  PageCx cx = fx::context_for(info, 0);
  const Vec2 old_place = cx.to_screen({110, 110}), new_place = cx.to_screen({410, 410});
  cx.index = &cache.get(info, 1);
  EXPECT_NE(cx.hit(old_place), nullptr);
  // Moved in place: the same list, another version.
  info.annotations[0].rect = {400, 400, 420, 420};
  cx.index = &cache.get(info, 2);
  EXPECT_EQ(cx.hit(old_place), nullptr);
  EXPECT_NE(cx.hit(new_place), nullptr);
  // Another list under the same version.
  info.annotations.push_back(fx::comment("Square", {100, 100, 120, 120}, 1));
  cx.index = &cache.get(info, 2);
  EXPECT_EQ(cx.hit(old_place), &info.annotations[1]);
}

}  // namespace
