#pragma once
// The mapping between a page's screen rectangle and its page coordinates, with the quarter-turn
// tables that turn fractions of a page. Tools turn pointer positions into page positions with
// it; page images are painted through it so that they turn with the view.
#include <array>
#include <cstdint>
#include <vector>

namespace folvex_render::inspect {
struct PageInfo;
struct DocInfo;
}  // namespace folvex_render::inspect

namespace folvex_ui::canvas {

struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

// A screen or page rectangle: min corner (x0, y0), max corner (x1, y1).
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  Vec2 centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
  bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  Rect grown(float by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  bool operator==(const Rect&) const = default;
};

// Turns a fraction of a page clockwise by a quarter-turn angle (0, 90, 180, 270; any other
// angle leaves it alone), and back.
Vec2 turn_fraction(Vec2 f, int degrees);
Vec2 unturn_fraction(Vec2 f, int degrees);

// One corner of a textured quad: its screen position and texture coordinate.
struct MeshVertex {
  Vec2 pos;
  Vec2 uv;
};
// Four corners, drawn as triangles (0, 1, 2) and (0, 2, 3).
using Quad = std::array<MeshVertex, 4>;

struct PageXform {
  Rect rect;               // the page on the screen, view rotation applied
  Vec2 size{1.0f, 1.0f};   // the displayed page size in points, before view rotation
  std::uint16_t rotation = 0;

  // The displayed-page point (points from its top-left corner) under a screen point.
  Vec2 screen_to_view(Vec2 p) const;
  // The other way: where a displayed-page point lies on the screen.
  Vec2 view_to_screen(Vec2 v) const;
  // Where a user-space rectangle of page `page` of the summary lies on the screen, normalised.
  Rect user_rect(const folvex_render::inspect::DocInfo& summary, std::uint64_t page,
                 const std::array<float, 4>& r) const;
  // The quad that paints a texture over the part (left, top, right, bottom) of the page given
  // in fractions of its displayed extent.
  Quad image_quad(float left, float top, float right, float bottom) const;
  // The quad that paints an image into a user-space rectangle of the page, the image itself
  // turned by `angle` degrees.
  Quad user_image_quad(const folvex_render::inspect::PageInfo& page,
                       const std::array<double, 4>& r, int angle) const;

  bool operator==(const PageXform&) const = default;
};

}  // namespace folvex_ui::canvas

namespace folvex_ui::crop {
struct UserPoint {
  double x = 0, y = 0;
};
// The crop tool's pointer position in the page's user space.
UserPoint to_user(const canvas::PageXform& xform,
                  const std::vector<folvex_render::inspect::PageInfo>& pages, std::uint64_t page,
                  canvas::Vec2 p);
}  // namespace folvex_ui::crop
