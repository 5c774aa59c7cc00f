// Screen to page geometry for the field tools.
#include "folvex/ui/prepare/page_input.h"

#include <algorithm>

#include "folvex/render/inspect/inspect.h"

namespace folvex_ui::prepare {

std::array<double, 2> to_user(const canvas::PageXform &xf, const Pages &pages, std::uint64_t page,
                              canvas::Vec2 point) {
  // The crop tool maps its pointer the same way: one mapping for every tool.
  const auto p = crop::to_user(xf, pages, page, point);
  return {p.x, p.y};
}

UserRect user_rect(const canvas::PageXform &xf, const Pages &pages, std::uint64_t page,
                   const canvas::Rect &screen) {
  const auto a = to_user(xf, pages, page, {screen.x0, screen.y0});
  const auto b = to_user(xf, pages, page, {screen.x1, screen.y1});
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
          std::max(a[1], b[1])};
}

UserRect kept_inside(const UserRect &r, const std::array<float, 4> &box) {
  UserRect out = r;
  for (const std::size_t axis : {0, 1}) {
    const double lo = std::min(box[axis], box[axis + 2]), hi = std::max(box[axis], box[axis + 2]);
    const double a = std::min(r[axis], r[axis + 2]), b = std::max(r[axis], r[axis + 2]);
    const double side = std::min(b - a, hi - lo);
    // Pushed back from the far edge first, then from the near one: a side that fits keeps it.
    const double start = std::clamp(a, lo, hi - side);
    out[axis] = start;
    out[axis + 2] = start + side;
  }
  return out;
}

UserRect click_rect(FieldTool tool, std::array<double, 2> top_left,
                    const std::array<float, 4> &bounds) {
  const FieldSize size = default_size(tool);
  return kept_inside(
      {top_left[0], top_left[1] - size.height, top_left[0] + size.width, top_left[1]}, bounds);
}

UserRect drawn_rect(FieldTool tool, const canvas::PageXform &xf, const Pages &pages,
                    std::uint64_t page, canvas::Vec2 start, canvas::Vec2 now) {
  const canvas::Rect &r = xf.rect;
  const canvas::Rect clipped{std::clamp(std::min(start.x, now.x), r.x0, r.x1),
                             std::clamp(std::min(start.y, now.y), r.y0, r.y1),
                             std::clamp(std::max(start.x, now.x), r.x0, r.x1),
                             std::clamp(std::max(start.y, now.y), r.y0, r.y1)};
  const std::array<float, 4> &bounds = pages.at(page).bounds;
  if (clipped.width() < min_drawn_side || clipped.height() < min_drawn_side)
    return click_rect(tool, to_user(xf, pages, page, start), bounds);
  // Clipped on screen already; the mapping's rounding may still step past the crop box.
  return kept_inside(user_rect(xf, pages, page, clipped), bounds);
}

} // namespace folvex_ui::prepare
