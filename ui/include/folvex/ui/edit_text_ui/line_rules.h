#pragma once
// The page's own text lines under the "Edit text & images" tool: which line a screen point
// grabs, the standard-font look a page font maps to, and where a screen box lies in page space.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "folvex/edit/family.h"
#include "folvex/ui/canvas/page_xform.h"

namespace folvex_edit::text {
struct TextBlock;
}
namespace folvex_render::inspect {
struct PageInfo;
}

namespace folvex_ui::edit_text_ui {

// Parts of a line a point can grab.
constexpr std::uint8_t part_body = 0;
constexpr std::uint8_t part_left = 1;
constexpr std::uint8_t part_right = 2;
constexpr std::uint8_t part_none = 255;

// Points beyond a box's edge (and above and below it) that still reach its edge handle, and the
// most of the box's own width an edge zone takes from inside.
constexpr float edge_reach = 6;
constexpr float edge_inside_share = 0.25f;
// Screen points a block's rectangle is grown by for hit tests and outlines.
constexpr float box_growth = 2;

struct Grab {
  std::size_t index = 0;
  std::uint8_t part = part_none;
  bool operator==(const Grab&) const = default;
};

// The line under the point, the topmost (last drawn) first; with `handles` its edges are
// grabbable too. `boxes` are the lines' screen boxes, already grown.
Grab grab_at(std::span<const canvas::Rect> boxes, bool handles, float x, float y);

// The editor's look of a line: one of the three standard families, bold and italic, the size
// to one decimal and the colour.
struct LineLook {
  double size = 12;
  std::array<double, 3> color{0, 0, 0};
  folvex_edit::added::FamilyStyle face;
  std::uint8_t align = 0;  // 0 left, 1 centre, 2 right, 3 justified
  bool operator==(const LineLook&) const = default;
};

// The size to one decimal, halves away from zero: 11.96 → 12.0.
double one_decimal(double size);
// The family, bold and italic a page font's name (and the line's own flags) maps to.
folvex_edit::added::FamilyStyle face_of(std::string_view font_name, bool bold, bool italic);
LineLook look_of(const folvex_edit::text::TextBlock& block);

using UserBox = std::array<double, 4>;  // min x, min y, max x, max y in page user space

// A screen rectangle on a drawn page as a box of the page's user space; none for a page the
// records do not hold.
std::optional<UserBox> user_box(const canvas::PageXform& drawn,
                                const std::vector<folvex_render::inspect::PageInfo>& pages,
                                std::size_t page, const canvas::Rect& screen);

}  // namespace folvex_ui::edit_text_ui
