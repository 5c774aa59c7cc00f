// The comment overlays of a page: the outline of the comment under the pointer, the selected
// comment's outline with its eight resize handles, and the drawing in progress.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "folvex/ui/comments/drawing.h"
#include "comment_stage.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

namespace cm = comments;
using T = cm::CommentTool;
using theme::Color;

constexpr Color accent{20, 115, 230, 255};
// The channels are multiplied by the alpha as well: 20, 115, 230, 255 times 0.7 gives 14, 81, 161,
// 179. A new opacity therefore means scaling all four numbers, not just the last.
constexpr Color hover_stroke{14, 81, 161, 179};  // the accent at 0.7
constexpr Color eraser_stroke{45, 45, 45, 89};   // mid grey at 0.35
constexpr float outline_gap = 2.0f;              // outlines sit this far outside the comment
constexpr float handle_radius = 4.5f;
constexpr float close_marker_radius = 5.0f;
constexpr float eraser_width = 12.0f;
// Cosine and sine belong to one angle, about 30 degrees, and must change together, or the arrow
// head's strokes change length as well as direction.
constexpr float arrow_turn_cos = 0.8678192f, arrow_turn_sin = 0.4968801f;  // ±0.52 radians
constexpr int ellipse_segments = 64;

void outline(ImDrawList* dl, const Rect& r, Color c, float rounding) {
  dl->AddRect(im({r.x0, r.y0}), im({r.x1, r.y1}), col(c), rounding, 0, 1.0f);
}

// Expects the rectangle already grown by the outline gap, so the handles sit on the drawn outline.
// Each white disc goes down before its ring; the other way round it would cover the ring's inner
// half.
void paint_handles(ImDrawList* dl, const Rect& r) {
  for (const auto& [at, handle] : cm::handles_of(r)) {
    dl->AddCircleFilled(im(at), handle_radius, col(Color::white()));
    dl->AddCircle(im(at), handle_radius, col(accent), 0, 1.0f);
  }
}

// Clamping comes before the cast because a component above 1 would wrap in a byte: 1.2 gives 306,
// which would be stored as 50. Halves round up, so 0.5 becomes 128.
Color stroke_colour(const cm::ToolStyle& s) {
  const auto byte = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  return {byte(s.color[0]), byte(s.color[1]), byte(s.color[2]), 255};
}

void polyline(ImDrawList* dl, const std::vector<ImVec2>& points, Color c, float width,
              bool closed = false) {
  if (points.size() < 2) return;
  dl->AddPolyline(points.data(), static_cast<int>(points.size()), col(c),
                  closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
}

void ellipse(ImDrawList* dl, const Rect& r, Color c, float width) {
  const Vec2 m = r.centre();
  const float rx = r.width() / 2, ry = r.height() / 2;
  std::vector<ImVec2> points;
  points.reserve(ellipse_segments);
  // The last point stops one step short of the first; the closed flag draws the joining segment.
  for (int i = 0; i < ellipse_segments; ++i) {
    const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / ellipse_segments;
    points.emplace_back(m.x + rx * std::cos(t), m.y + ry * std::sin(t));
  }
  polyline(dl, points, c, width, true);
}

// A rectangle with its stroke inside the edge (the toolkit centres strokes).
void inner_rect(ImDrawList* dl, const Rect& r, Color c, float width) {
  // The inset is capped at half the shorter side so that the corners can't cross: a 3 pixel wide
  // box with a 10 pixel stroke is inset by 1.5, not 5.
  const float h = std::min({width / 2, r.width() / 2, r.height() / 2});
  dl->AddRect(im({r.x0 + h, r.y0 + h}), im({r.x1 - h, r.y1 - h}), col(c), 0, 0, width);
}

// The gesture keeps its points in page coordinates and they are converted on every call, so the
// preview follows scrolling and zooming.
void paint_drawing(ImDrawList* dl, const cm::PageCx& cx, const cm::Gesture::Draw& draw,
                   std::optional<Vec2> pointer) {
  const float z = cx.screen_scale();
  const cm::ToolStyle style = cx.prefs ? cx.prefs->style_for(draw.tool) : cm::fallback_style;
  const Color c = stroke_colour(style);
  // The width scales with the page but never drops below one pixel: a width of 2 at scale 0.25 is
  // drawn at 1, not 0.5.
  const float w = std::max(static_cast<float>(style.width) * z, 1.0f);
  std::vector<ImVec2> points;
  points.reserve(draw.points.size() + 1);
  for (const auto& p : draw.points) points.push_back(im(cx.to_screen(p)));
  const bool two = points.size() == 2;
  switch (draw.tool) {
    case T::Ink: polyline(dl, points, c, w); break;
    // The eraser's trail ignores the tool style and the page scale.
    case T::Eraser: polyline(dl, points, eraser_stroke, eraser_width); break;
    case T::Line:
      if (two) dl->AddLine(points[0], points[1], col(c), w);
      break;
    case T::Arrow: {
      if (!two) break;
      dl->AddLine(points[0], points[1], col(c), w);
      // The direction runs from the tip, the second point, back towards the start, because the
      // head's strokes are drawn from the tip.
      const float dx = points[0].x - points[1].x, dy = points[0].y - points[1].y;
      const float len = std::hypot(dx, dy);
      // A zero length would make the divisions below yield NaN coordinates.
      if (len <= 0) break;
      const float head = (3.0f * static_cast<float>(style.width) + 6.0f) * z;
      const float ux = dx / len, uy = dy / len;
      // Turns the backward direction to either side. For a line from (0,0) to (100,0) and a head
      // of 10, the strokes end near (91.3, -5) and (91.3, 5).
      for (const float s : {arrow_turn_sin, -arrow_turn_sin}) {
        const ImVec2 end{points[1].x + head * (ux * arrow_turn_cos - uy * s),
                         points[1].y + head * (ux * s + uy * arrow_turn_cos)};
        dl->AddLine(points[1], end, col(c), w);
      }
      break;
    }
    case T::Square:
    case T::Circle: {
      if (!two) break;
      // The drag may run in any direction, so the corners are sorted first; inner_rect needs a
      // non-negative width and height.
      const Rect r{std::min(points[0].x, points[1].x), std::min(points[0].y, points[1].y),
                   std::max(points[0].x, points[1].x), std::max(points[0].y, points[1].y)};
      if (draw.tool == T::Square) {
        inner_rect(dl, r, c, w);
      } else {
        ellipse(dl, r, c, w);
      }
      break;
    }
    case T::Polygon:
    case T::PolyLine:
    case T::Cloud: {
      // Counted before the pointer joins the list, so two placed vertices plus the pointer don't
      // yet bring up the closing marker.
      const std::size_t vertices = points.size();
      if (pointer) points.push_back(im(*pointer));
      polyline(dl, points, c, w);
      if (draw.tool != T::PolyLine && vertices >= 3)
        dl->AddCircle(points[0], close_marker_radius, col(accent), 0, 1.0f);
      break;
    }
    case T::Callout: {
      if (!two) break;
      dl->AddLine(points[0], points[1], col(c), w);
      inner_rect(dl, {points[1].x, points[1].y, points[1].x + 160 * z, points[1].y + 40 * z}, c, w);
      break;
    }
    default: break;
  }
}

}  // namespace

void paint_comment_overlays(ImDrawList* dl, const DocView& view, const CommentStageCx& ccx,
                            const PointerFrame& in) {
  const cm::PageCx& cx = ccx.page;
  const auto& state = view.comments;
  const auto& sel = state.selection;
  const cm::Annotation* selected =
      sel && sel->first == cx.page && !cx.hidden ? cx.find(sel->second) : nullptr;
  // The comment under the pointer, with the tools that act on existing comments (not under a
  // panel or menu that lies over the page there).
  if (!state.gesture && in.pointer && in.hovered && !cx.hidden) {
    const cm::Annotation* a = cx.hit(*in.pointer);
    const bool tool_takes = cx.tool.kind == cm::ActiveTool::Kind::Select ||
                            (cx.tool.kind == cm::ActiveTool::Kind::FillSign && a && a->fill_sign);
    if (a && tool_takes && a != selected) {
      // Stroked outside the rectangle: its centre line lies half the width further out.
      for (const Rect& r : cx.screen_rects(*a)) outline(dl, r.grown(outline_gap + 0.5f), hover_stroke, 2);
    }
  }
  if (selected) {
    // Text markup gets one outline per rectangle and no handles, and its outline ignores any
    // running gesture.
    if (cm::text_markup(*selected)) {
      for (const Rect& r : cx.screen_rects(*selected)) outline(dl, r.grown(outline_gap), accent, 0);
    } else {
      // Passing the gesture and pointer lets the outline and handles follow a move or resize
      // before it becomes an edit.
      const cm::Gesture* g = state.gesture ? &*state.gesture : nullptr;
      const Rect r = cx.adjusted_rect(*selected, g, in.pointer, ccx.queued).grown(outline_gap);
      outline(dl, r, accent, 0);
      if (cx.editable && cm::resizable(*selected)) paint_handles(dl, r);
    }
  }
  if (state.gesture) {
    if (const auto* d = std::get_if<cm::Gesture::Draw>(&state.gesture->value); d && d->page == cx.page)
      paint_drawing(dl, cx, *d, in.pointer);
  }
}

}  // namespace folvex_ui::canvas
