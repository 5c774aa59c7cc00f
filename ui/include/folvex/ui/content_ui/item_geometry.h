#pragma once
// The screen geometry of added items: hit margins, corner handles and the rectangle a drag
// leaves. Screen points, y down.
#include <optional>
#include <span>

#include "folvex/ui/canvas/page_xform.h"

namespace folvex_ui::content_ui {

constexpr float hover_margin = 2;       // an item is hovered this far outside its rectangle
constexpr float handle_reach = 6;       // a corner is grabbed this near (exactly 6 counts)
constexpr float least_move = 1;         // shorter moves are dropped
constexpr double least_picture_factor = 0.05;  // one resize keeps at least 5 % of a picture

// A corner of a rectangle by the edges it moves.
struct Corner {
  bool left = false, top = false;
  bool operator==(const Corner&) const = default;
};

// The last rectangle (the topmost item) that, grown by the margin, holds the point.
std::optional<std::size_t> hovered_item(std::span<const canvas::Rect> rects, canvas::Vec2 p);
// The first corner of `r` (top left, top right, bottom left, bottom right) within reach.
std::optional<Corner> hovered_corner(const canvas::Rect& r, canvas::Vec2 p);
// The rectangle after a move by d, or after dragging a corner by d; a picture of positive size
// keeps its aspect, scaled by the larger relative change and at least 5 %. Normalised.
canvas::Rect moved(const canvas::Rect& r, canvas::Vec2 d);
canvas::Rect resized(const canvas::Rect& r, Corner corner, canvas::Vec2 d, bool picture);

}  // namespace folvex_ui::content_ui
