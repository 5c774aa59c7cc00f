// Mapping between a page's screen rectangle, its displayed page space and user space, through
// the page's own rotation and the view rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/page_xform.h"

namespace folvex_ui_tests {
namespace {

using folvex_render::inspect::DocInfo;
using folvex_render::inspect::PageInfo;
using folvex_ui::canvas::PageXform;
using folvex_ui::canvas::Rect;
using folvex_ui::canvas::Vec2;

// Builds a page record as the inspector would report it: bounds keep the unturned user box, while
// the view size has its sides exchanged for a quarter turn. page(612, 792, 90, 10, 20) has bounds
// {10, 20, 622, 812} but is shown 792 wide and 612 high.
PageInfo page(float w, float h, std::uint16_t rotation, float x0 = 0, float y0 = 0) {
  PageInfo p;
  p.bounds = {x0, y0, x0 + w, y0 + h};
  p.rotation = rotation;
  const bool turned = rotation == 90 || rotation == 270;
  p.view_width = turned ? h : w;
  p.view_height = turned ? w : h;
  return p;
}

void expect_near(Vec2 got, Vec2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

TEST(CanvasXform, FractionTablesAreInverse) {
  const Vec2 f{0.2f, 0.7f};
  // 45 is in the list because any angle outside the table leaves the fraction as it is, so it must
  // survive the round trip too.
  for (int r : {0, 90, 180, 270, 45}) {
    const Vec2 t = folvex_ui::canvas::turn_fraction(f, r);
    expect_near(folvex_ui::canvas::unturn_fraction(t, r), f, "round trip");
  }
  // At 90 a fraction (x, y) goes to (1 - y, x), at 180 to (1 - x, 1 - y) and at 270 to (y, 1 - x);
  // 0.2 and 0.7 differ enough to tell each of these from a mirror image.
  expect_near(folvex_ui::canvas::turn_fraction(f, 90), {0.3f, 0.2f}, "90");
  expect_near(folvex_ui::canvas::turn_fraction(f, 180), {0.8f, 0.3f}, "180");
  expect_near(folvex_ui::canvas::turn_fraction(f, 270), {0.7f, 0.8f}, "270");
  expect_near(folvex_ui::canvas::turn_fraction(f, 45), f, "not a quarter turn");
}

TEST(CanvasXform, ScreenToViewByRotation) {
  // A 612 x 792 page at 100 %: 816 x 1056 on the screen, exchanged when turned.
  struct Case {
    std::uint16_t rotation;
    Vec2 screen;
    Vec2 view;
  };
  // Both rectangles start away from the origin, so a mapping that forgets to subtract the corner
  // fails in each case.
  const Rect upright{100, 50, 916, 1106};
  const Rect turned{100, 50, 1156, 866};
  const Case cases[] = {
      {0, {100, 50}, {0, 0}},          {0, {916, 1106}, {612, 792}},
      {0, {508, 578}, {306, 396}},     {90, {1156, 50}, {0, 0}},
      {90, {100, 866}, {612, 792}},    {180, {916, 1106}, {0, 0}},
      {270, {100, 866}, {0, 0}},       {270, {1156, 50}, {612, 792}},
      {0, {50, 50}, {-37.5f, 0}},  // outside the page: not clamped
  };
  for (const auto& c : cases) {
    // The size handed over is the one before the view rotation, 612 x 792 in each case; only the
    // screen rectangle has its sides exchanged. In the last case x is 50 pixels left of an
    // 816-pixel page, and -50 / 816 * 612 gives -37.5.
    const PageXform x{c.rotation == 90 || c.rotation == 270 ? turned : upright, {612, 792},
                      c.rotation};
    expect_near(x.screen_to_view(c.screen), c.view, std::to_string(c.rotation).c_str());
  }
  // A rectangle without width would mean a division by zero; with the floor the result is merely
  // huge, about 1 / 0.001 * 612.
  const PageXform flat{{10, 10, 10, 20}, {612, 792}, 0};
  const Vec2 v = flat.screen_to_view({11, 15});
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << "the 0.001 floor";
}

TEST(CanvasXform, UserRectThroughBothRotations) {
  DocInfo summary;
  // The second page's box starts at (10, 20), so its origin has to be taken off before anything is
  // scaled or turned.
  summary.pages = {page(612, 792, 0), page(612, 792, 90, 10, 20)};
  const PageXform x{{100, 50, 916, 1106}, {612, 792}, 0};
  EXPECT_EQ(x.user_rect(summary, 0, {0, 0, 612, 792}), (Rect{100, 50, 916, 1106}));
  // Given with x1 < x0 and y1 < y0: still normalised.
  const Rect r = x.user_rect(summary, 0, {306, 396, 0, 792});
  EXPECT_LE(r.x0, r.x1);
  EXPECT_LE(r.y0, r.y1);
  // User y grows upwards: 396 to 792 is the upper half of the page and lands at 50 to 578, and x
  // from 0 to 306 is the left half, 100 to 508.
  EXPECT_EQ(r, (Rect{100, 50, 508, 578}));
  // A page turned by 90 itself, shown upright (its displayed size is 792 x 612): the user
  // box's bottom-left corner goes to the top-left of the screen rectangle.
  const PageXform t{{0, 0, 1056, 816}, {792, 612}, 0};
  // The rectangle is a tenth of the box each way. After the quarter turn its height runs along the
  // screen's x, a tenth of 1056, and its width along y, a tenth of 816.
  const Rect corner = t.user_rect(summary, 1, {10, 20, 10 + 61.2f, 20 + 79.2f});
  EXPECT_NEAR(corner.x0, 0, 1e-3);
  EXPECT_NEAR(corner.y0, 0, 1e-3);
  EXPECT_NEAR(corner.x1, 105.6f, 1e-2);
  EXPECT_NEAR(corner.y1, 81.6f, 1e-2);
  // Page rotation 90 and view rotation 270 cancel out.
  const PageXform back{{0, 0, 816, 1056}, {792, 612}, 270};
  const Rect whole = back.user_rect(summary, 1, {10, 20, 622, 812});
  EXPECT_NEAR(whole.x1, 816, 1e-2);
  EXPECT_NEAR(whole.y1, 1056, 1e-2);
  const Rect low_left = back.user_rect(summary, 1, {10, 20, 20, 30});
  EXPECT_NEAR(low_left.x0, 0, 1e-3);
  EXPECT_NEAR(low_left.y1, 1056, 1e-2) << "the unturned bottom-left stays bottom-left";
}

TEST(CanvasXform, ImageQuadCornersFollowTheView) {
  const PageXform up{{0, 0, 100, 200}, {50, 100}, 0};
  // Corners run clockwise from the texture's own top-left: 0 top-left, 1 top-right, 2
  // bottom-right, 3 bottom-left. A turned view moves the positions, and the numbering stays with
  // the texture.
  const auto q = up.image_quad(0, 0, 1, 1);
  expect_near(q[0].pos, {0, 0}, "top-left");
  expect_near(q[2].pos, {100, 200}, "bottom-right");
  expect_near(q[2].uv, {1, 1}, "uv");
  const PageXform turned{{0, 0, 200, 100}, {50, 100}, 90};
  const auto t = turned.image_quad(0, 0, 1, 1);
  expect_near(t[0].pos, {200, 0}, "the texture's top-left goes to the top-right");
  expect_near(t[3].pos, {0, 0}, "its bottom-left to the top-left");
  // The four arguments are the left, top, right and bottom fractions, not a size: on a 100 x 200
  // rectangle they give x 50 to 100 and y 50 to 100.
  const auto tile = up.image_quad(0.5f, 0.25f, 1, 0.5f);
  expect_near(tile[0].pos, {50, 50}, "tile");
  expect_near(tile[2].pos, {100, 100}, "tile");
}

TEST(CanvasXform, UserImageQuadTurnsTheImage) {
  const PageInfo p = page(612, 792, 0);
  // One pixel per point, so only the flip of y shows in the numbers: the rectangle's top edge 550
  // is at 792 - 550 = 242 and its bottom edge 500 at 292.
  const PageXform x{{0, 0, 612, 792}, {612, 792}, 0};
  const std::array<double, 4> r{100, 500, 200, 550};  // 100 x 50 points
  const auto upright = x.user_image_quad(p, r, 0);
  expect_near(upright[0].pos, {100, 242}, "texture top-left at the rectangle's top-left");
  expect_near(upright[2].pos, {200, 292}, "bottom-right");
  const auto flipped = x.user_image_quad(p, r, 180);
  expect_near(flipped[0].pos, {200, 292}, "upside down: top-left at the bottom-right");
  expect_near(flipped[2].pos, {100, 242}, "");
  // The turned image still has to fill the same 100 x 50 rectangle, so its top edge takes the
  // length of the side it now lies on.
  const auto side = x.user_image_quad(p, r, 90);
  // The image's top edge (corners 0 to 1) runs along the 50-point side.
  EXPECT_NEAR(std::abs(side[1].pos.y - side[0].pos.y), 50, 1e-3);
  EXPECT_NEAR(side[1].pos.x - side[0].pos.x, 0, 1e-3);
}

TEST(CanvasXform, CropToUser) {
  std::vector<PageInfo> pages{page(612, 792, 0, 10, 20), page(612, 792, 90)};
  const PageXform x{{100, 50, 916, 1106}, {612, 792}, 0};
  // The crop mapping is the way back from screen to user space, and adds the box's origin: the
  // screen's top-left is user x 10 and y 20 + 792 = 812.
  const auto tl = folvex_ui::crop::to_user(x, pages, 0, {100, 50});
  EXPECT_NEAR(tl.x, 10, 1e-6);
  EXPECT_NEAR(tl.y, 812, 1e-6);
  const auto br = folvex_ui::crop::to_user(x, pages, 0, {916, 1106});
  EXPECT_NEAR(br.x, 622, 1e-3);
  EXPECT_NEAR(br.y, 20, 1e-3);
  // A page turned by 90: the shown top-left corner is the box's bottom-left.
  const PageXform t{{0, 0, 1056, 816}, {792, 612}, 0};
  // This is the inverse of the turned corner in the user rectangle test, with a box that starts at
  // zero.
  const auto c = folvex_ui::crop::to_user(t, pages, 1, {0, 0});
  EXPECT_NEAR(c.x, 0, 1e-6);
  EXPECT_NEAR(c.y, 0, 1e-6);
}

}  // namespace
}  // namespace folvex_ui_tests
