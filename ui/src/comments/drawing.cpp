// The shapes the drawing tools make, the edit that adds a new comment in the tool's style, and
// which tool makes and which comments may be resized.
#include "folvex/ui/comments/drawing.h"

#include <algorithm>
#include <cmath>

namespace folvex_ui::comments {
namespace {

namespace s = folvex_annot::shapes;

s::Xy xy(const PagePoint& p) { return {p[0], p[1]}; }

std::vector<s::Xy> all(std::span<const PagePoint> points) {
  std::vector<s::Xy> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back(xy(p));
  return out;
}

}  // namespace

// Boxes and lines use only the first and last point; ink, polygons and polylines use the whole
// path. Too few points or too small a drag gives no shape, so a mere click leaves no comment.
std::optional<folvex_annot::Shape> drawn_shape(CommentTool tool, std::span<const PagePoint> points) {
  using T = CommentTool;
  if (points.empty()) return std::nullopt;
  const PagePoint a = points.front(), b = points.back();
  switch (tool) {
    case T::Square:
    case T::Circle: {
      // Sorting lets the drag run in any direction: from (50, 80) to (10, 20) gives 10, 20, 50,
      // 80.
      const s::Corners box{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                           std::max(a[1], b[1])};
      // Both sides must reach the minimum, so a long but flat box is refused.
      if (box[2] - box[0] < min_drawn_extent || box[3] - box[1] < min_drawn_extent)
        return std::nullopt;
      if (tool == T::Square) return folvex_annot::Shape{s::Rectangle{box}};
      return folvex_annot::Shape{s::Oval{box}};
    }
    case T::Line:
    case T::Arrow: {
      // Measured by length, so a level or upright line is accepted although one of its extents is
      // zero.
      if (std::hypot(b[0] - a[0], b[1] - a[1]) < min_drawn_extent) return std::nullopt;
      // The arrow points where the drag was released.
      const folvex_annot::LineEnding end =
          tool == T::Arrow ? folvex_annot::LineEnding::OpenArrow : folvex_annot::LineEnding::None;
      return folvex_annot::Shape{s::Line{xy(a), xy(b), folvex_annot::LineEnding::None, end}};
    }
    case T::Ink:
      if (points.size() < 2) return std::nullopt;
      // The shape holds a list of strokes; one drag supplies a single stroke.
      return folvex_annot::Shape{s::Drawing{{all(points)}}};
    case T::Polygon:
    case T::Cloud:
      if (points.size() < 3) return std::nullopt;
      return folvex_annot::Shape{s::Polygon{tool == T::Cloud, all(points)}};
    case T::PolyLine:
      if (points.size() < 2) return std::nullopt;
      return folvex_annot::Shape{s::Polyline{folvex_annot::LineEnding::None,
                                             folvex_annot::LineEnding::None, all(points)}};
    // Tools that place, mark or attach have no shape to draw from points.
    default: return std::nullopt;
  }
}

// The style is read from the preferences and copied into the request, so a later change of the
// tool's defaults does not reach a comment already made.
folvex_engine::Edit new_comment(std::size_t page, const CommentPrefs& prefs, CommentTool tool,
                                folvex_annot::Shape shape, std::string contents) {
  const ToolStyle style = prefs.style_for(tool);
  folvex_annot::NewAnnotation request;
  request.page = page;
  request.shape = std::move(shape);
  request.color = style.color;
  request.fill = style.fill;
  request.opacity = style.opacity;
  request.width = style.width;
  request.contents = std::move(contents);
  request.author = prefs.author;
  return folvex_engine::edits::AddComment{std::move(request)};
}

// std::clamp needs ordered bounds, so r must have x0 <= x1 and y0 <= y1.
canvas::Vec2 clamp_to(const canvas::Rect& r, canvas::Vec2 p) {
  return {std::clamp(p.x, r.x0, r.x1), std::clamp(p.y, r.y0, r.y1)};
}

// Goes from a stored comment back to a tool, which decides whether its look can become a default.
// A Line gives the Line tool whatever its endings, never Arrow, and an unlisted subtype such as
// Stamp gives none.
std::optional<CommentTool> tool_for(const Annotation& a) {
  using T = CommentTool;
  const std::string_view subtype = a.subtype;
  // A missing intent becomes an empty view, which matches none of the names below and so leads to
  // the plain variant.
  const std::string_view intent = a.intent ? std::string_view(*a.intent) : std::string_view();
  if (subtype == "Text") return T::Note;
  if (subtype == "FreeText") {
    if (intent == "FreeTextCallout") return T::Callout;
    if (intent == "FreeTextTypeWriter") return std::nullopt;  // a Fill & Sign text
    return T::FreeText;
  }
  if (subtype == "Highlight") return T::Highlight;
  if (subtype == "Underline") return T::Underline;
  if (subtype == "StrikeOut") return T::StrikeOut;
  if (subtype == "Squiggly") return T::Squiggly;
  if (subtype == "Ink") return T::Ink;
  if (subtype == "Line") return T::Line;
  if (subtype == "Square") return T::Square;
  if (subtype == "Circle") return T::Circle;
  if (subtype == "Polygon") return intent == "PolygonCloud" ? T::Cloud : T::Polygon;
  if (subtype == "PolyLine") return T::PolyLine;
  if (subtype == "Caret") return T::Caret;
  if (subtype == "FileAttachment") return T::Attach;
  return std::nullopt;
}

// Highlight is 0, a valid kind, so callers must test whether there is a value and not whether it
// is nonzero.
std::optional<std::uint8_t> markup_kind(CommentTool tool) {
  switch (tool) {
    case CommentTool::Highlight: return 0;
    case CommentTool::Underline: return 1;
    case CommentTool::StrikeOut: return 2;
    case CommentTool::Squiggly: return 3;
    default: return std::nullopt;
  }
}

// Decides which comments offer resize handles, as select_input asks it first. A callout is
// excluded although it is a FreeText; one without an intent counts as a plain text box and can be
// resized.
bool resizable(const Annotation& a) {
  const std::string_view subtype = a.subtype;
  if (subtype == "FreeText") return a.intent.value_or("") != "FreeTextCallout";
  return subtype == "Ink" || subtype == "Stamp" || subtype == "Square" || subtype == "Circle";
}

}  // namespace folvex_ui::comments
