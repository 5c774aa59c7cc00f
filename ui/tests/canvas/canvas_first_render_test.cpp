// The first image an opening starts drawing: the request of page 1 that the new view's first
// frame sends, worked out from page 1 alone, or none when the canvas is not known well enough.
#include <gtest/gtest.h>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/first_render.h"
#include "folvex/ui/canvas/page_layout.h"
#include "../support/canvas_test_support.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;

TEST(CanvasFirstRender, PageOneAtTheZoomTheFirstFrameComputes) {
  const auto letter = letter_pages(1).pages.front();
  const CanvasSeen none{};
  const CanvasSeen at_one{std::nullopt, 1.0f, 16.0f};
  const CanvasSeen wide{Vec2{1000, 900}, 1.0f, 16.0f};
  const CanvasSeen retina{Vec2{1000, 900}, 2.0f, 16.0f};
  const CanvasSeen tall{Vec2{1000, 1200}, 1.0f, 16.0f};  // one page at fit width fits its height
  ViewDefaults hundred;
  hundred.fit = Fit::None;
  hundred.zoom = 1.0f;
  ViewDefaults deep = hundred;
  deep.zoom = 6.0f;  // 4896 pixels across: drawn in tiles
  const ViewDefaults width{};  // fit width
  ViewDefaults page = width;
  page.fit = Fit::Page;
  // Pages taller than the canvas: a vertical bar, fitted to the width less the bar.
  const float many_width = (1000 - 16 - 140) / (612 * points_per_pdf_point);
  const float one_width = (1000 - 140) / (612 * points_per_pdf_point);
  const float fit_page = (900 - 56) / (792 * points_per_pdf_point);
  struct Case {
    const char* name;
    ViewDefaults defaults;
    std::size_t pages;
    CanvasSeen canvas;
    std::optional<float> scale;  // none: no request
  };
  const Case cases[] = {
      {"no frame yet", hundred, 30, none, std::nullopt},
      {"100 % before any document", hundred, 30, at_one, points_per_pdf_point},
      {"fit width, canvas unknown", width, 30, at_one, std::nullopt},
      {"fit width, 30 pages", width, 30, wide, render_scale(1, many_width)},
      {"fit width, 1 page", width, 1, tall, render_scale(1, one_width)},
      {"fit width, 1 page taller than the canvas", width, 1, wide, render_scale(1, many_width)},
      {"fit page, 30 pages", page, 30, wide, render_scale(1, std::min(many_width, fit_page))},
      {"fit width, 2 pixels a point", width, 30, retina, render_scale(2, many_width)},
      {"tiles", deep, 30, wide, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto r = first_request(c.defaults, letter, c.pages, c.canvas, 4096, false);
    ASSERT_EQ(r.has_value(), c.scale.has_value()) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->page, 0u) << c.name;
    EXPECT_FALSE(r->tile) << c.name;
    EXPECT_EQ(r->kind, folvex_render::raster::RenderKind::Image) << c.name;
    EXPECT_FLOAT_EQ(r->scale, *c.scale) << c.name;
    EXPECT_EQ(r->tag, render_key(r->scale)) << c.name;
  }
  // The hand tool always shows the vertical bar.
  const auto hand = first_request(width, letter, 1, wide, 4096, true);
  ASSERT_TRUE(hand);
  EXPECT_FLOAT_EQ(hand->scale, render_scale(1, many_width));
}

// Before any page view has drawn, an opening at a fit mode starts page 1's text, the request the
// first frame's page body sends beside the image; the image itself once the canvas is known.
TEST(CanvasFirstRender, BeforeAnyPageViewPageOnesTextStartsInstead) {
  const auto letter = letter_pages(1).pages.front();
  const ViewDefaults width{};
  const CanvasSeen none{};
  const CanvasSeen wide{Vec2{1000, 900}, 1.0f, 16.0f};
  const folvex_render::raster::RenderRequest text{0, 0, std::nullopt, 1.0f,
                                                  folvex_render::raster::RenderKind::Text};
  EXPECT_EQ(early_request(width, letter, 30, none, 4096, false), text);
  EXPECT_EQ(early_request(width, letter, 30, wide, 4096, false),
            first_request(width, letter, 30, wide, 4096, false));
  // The hand tool asks no texts, and an empty document nothing.
  EXPECT_FALSE(early_request(width, letter, 30, none, 4096, true));
  EXPECT_FALSE(early_request(width, letter, 0, none, 4096, false));
}

}  // namespace
}  // namespace folvex_ui_tests
