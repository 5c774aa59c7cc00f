#pragma once
// The geometry of form preparation on the page: screen points and rectangles mapped into a
// page's user space, and the rectangle a field tool's click or drag gives a new widget.
#include <array>
#include <cstdint>
#include <vector>

#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/prepare/field_tool.h"

namespace folvex_render::inspect {
struct PageInfo;
}

namespace folvex_ui::prepare {

using Pages = std::vector<folvex_render::inspect::PageInfo>;
using UserRect = std::array<double, 4>; // x0, y0, x1, y1 with y upward

// A drawn rectangle narrower or lower than this on screen counts as a click.
constexpr float min_drawn_side = 4.0f;

// The user-space point of page `page` under a screen point.
std::array<double, 2> to_user(const canvas::PageXform &xf, const Pages &pages, std::uint64_t page,
                              canvas::Vec2 point);
// Both corners of a screen rectangle mapped with to_user, normalised.
UserRect user_rect(const canvas::PageXform &xf, const Pages &pages, std::uint64_t page,
                   const canvas::Rect &screen);
// The rectangle moved inside the box (x0, y0, x1, y1): kept at its size where that fits, and
// shrunk to the box along an axis where it does not.
UserRect kept_inside(const UserRect &r, const std::array<float, 4> &box);
// The tool's default widget with its top-left corner at the user-space point, moved inside the
// page's crop box (`bounds`) so that nothing of it lies off the page.
UserRect click_rect(FieldTool tool, std::array<double, 2> top_left,
                    const std::array<float, 4> &bounds);
// The widget a drag from `start` to `now` draws: the rectangle clipped to the page's crop box,
// or the default widget at `start` when it is too thin to be meant.
UserRect drawn_rect(FieldTool tool, const canvas::PageXform &xf, const Pages &pages,
                    std::uint64_t page, canvas::Vec2 start, canvas::Vec2 now);

} // namespace folvex_ui::prepare
