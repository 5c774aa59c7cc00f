// The screen-distance rules of drawings made point by point: closing a polygon on its first
// vertex, and thinning free-hand strokes.
#include <cmath>

#include "folvex/ui/comments/drawing.h"

namespace folvex_ui::comments {
namespace {

float screen_distance(const PageCx& cx, const PagePoint& at, canvas::Vec2 p) {
  const canvas::Vec2 s = cx.to_screen(at);
  return std::hypot(p.x - s.x, p.y - s.y);
}

}  // namespace

bool closes_polygon(const PageCx& cx, const Gesture::Draw& draw, canvas::Vec2 click) {
  if (draw.tool != CommentTool::Polygon && draw.tool != CommentTool::Cloud) return false;
  // Two vertices and a closing click would make a polygon of two points.
  if (draw.points.size() < 3) return false;
  return screen_distance(cx, draw.points.front(), click) <= close_reach;
}

bool keeps_point(const PageCx& cx, const Gesture::Draw& draw, canvas::Vec2 p) {
  return draw.points.empty() || screen_distance(cx, draw.points.back(), p) >= ink_step;
}

}  // namespace folvex_ui::comments
