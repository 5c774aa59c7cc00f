// The rectangle of a new annotation, from its shape's geometry.
#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "folvex/annot/appearance.h"
#include "folvex/annot/edits.h"
#include "usable.h"

namespace folvex_annot {

namespace {

using detail::usable;
namespace s = shapes;

std::unexpected<AnnotError> invalid(std::string_view reason) {
  return std::unexpected(AnnotError::invalid("invalid " + std::string(reason)));
}

bool usable_all(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), usable);
}

// Accepts opposite corners in any order: 50, 80, 10, 20 becomes 10, 20, 50, 80.
Box normalised_corners(const s::Corners &r) {
  return {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
}

// A normalised_corners rectangle whose corners are usable and whose sides are at least `least` (or
// above zero when `least` is 0); none otherwise.
std::optional<Box> sized(const s::Corners &r, double least) {
  // Checked before measuring, since the size comparisons below are false for a NaN side and would
  // let it through.
  if (!usable_all({r[0], r[1], r[2], r[3]}))
    return std::nullopt;
  const Box b = normalised_corners(r);
  const double w = b[2] - b[0], h = b[3] - b[1];
  // With least at 1 a side of exactly 1 passes; with least at 0 a side of exactly 0 is refused,
  // however small a positive one may be.
  if (least > 0 ? (w < least || h < least) : (w <= 0 || h <= 0))
    return std::nullopt;
  return b;
}

Box widened(Box b, double by) { return {b[0] - by, b[1] - by, b[2] + by, b[3] + by}; }

Point pt(const s::Xy &p) { return {p[0], p[1]}; }

// Only the extremes matter, so the order of a quadrilateral's corners makes no difference. One
// unusable coordinate refuses the whole list.
std::optional<Box> quad_bounds(const std::vector<s::Quad> &quads) {
  std::vector<Point> points;
  points.reserve(quads.size() * 4);
  for (const auto &q : quads)
    for (std::size_t i = 0; i < 8; i += 2) {
      if (!usable(q[i]) || !usable(q[i + 1]))
        return std::nullopt;
      points.push_back({q[i], q[i + 1]});
    }
  return bounds(points);
}

// A Bézier curve stays within the hull of its end and control points, so including the control
// points guarantees the box holds the smoothed curve, sometimes with room to spare.
std::optional<Box> stroke_bounds(const std::vector<s::Stroke> &strokes) {
  std::vector<Point> points;
  for (const auto &stroke : strokes) {
    // Each stroke is collected separately so that smoothing does not run from the end of one into
    // the start of the next.
    std::vector<Point> own;
    own.reserve(stroke.size());
    for (const auto &p : stroke) {
      if (!usable(p[0]) || !usable(p[1]))
        return std::nullopt;
      own.push_back(pt(p));
    }
    points.insert(points.end(), own.begin(), own.end());
    // Strokes of one or two points are drawn straight, as in ink_strokes, and have no control
    // points to add.
    if (own.size() > 2)
      for (const auto &segment : appearance::smooth_segments(own)) {
        points.push_back(segment.c1);
        points.push_back(segment.c2);
      }
  }
  return bounds(points);
}

std::optional<Box> vertex_bounds(const std::vector<s::Xy> &vertices) {
  std::vector<Point> points;
  points.reserve(vertices.size());
  for (const auto &p : vertices) {
    if (!usable(p[0]) || !usable(p[1]))
      return std::nullopt;
    points.push_back(pt(p));
  }
  return bounds(points);
}

} // namespace

std::expected<Box, AnnotError> rect_for(const Shape &shape, double w) {
  // Half the line width lies outside the geometry, and 1 more is added as margin: a width of 2
  // gives 2.
  const double pad = w / 2 + 1;
  const auto at_point = [](const s::Xy &at) -> std::expected<Box, AnnotError> {
    if (!usable(at[0]) || !usable(at[1]))
      return invalid("position");
    // The point is the top left corner of a 20 by 20 box: 100, 500 gives 100, 480, 120, 500.
    return Box{at[0], at[1] - 20, at[0] + 20, at[1]};
  };
  const auto boxed = [](const s::Corners &r) -> std::expected<Box, AnnotError> {
    if (const auto b = sized(r, 1))
      return *b;
    return invalid("rectangle (too small)");
  };
  const auto marked = [](const std::vector<s::Quad> &quads) -> std::expected<Box, AnnotError> {
    const auto b = quads.empty() ? std::nullopt : quad_bounds(quads);
    if (!b)
      return invalid("text area (no quadrilaterals)");
    return *b;
  };
  const auto drawn = [&](const std::vector<s::Stroke> &strokes) -> std::expected<Box, AnnotError> {
    const auto b = stroke_bounds(strokes);
    if (!b)
      return invalid("drawing (no points)");
    return widened(*b, pad);
  };
  const auto ending_pad = [&](LineEnding a, LineEnding b) {
    // An ending at either end enlarges all four sides alike. With a width of 2 the padding is 2
    // for plain ends and 2 + 12 = 14 otherwise.
    return pad + ((a != LineEnding::None || b != LineEnding::None) ? 3 * w + 6 : 0);
  };

  // The branch is chosen at compile time for each alternative of the variant. An alternative not
  // listed falls to the last branch, where the static_assert stops the build until it gets a rule
  // of its own.
  return std::visit(
      [&](const auto &v) -> std::expected<Box, AnnotError> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, s::Note> || std::is_same_v<T, s::FileAttachment>)
          return at_point(v.at);
        else if constexpr (std::is_same_v<T, s::Markup> || std::is_same_v<T, s::Redaction>)
          return marked(v.quads);
        else if constexpr (std::is_same_v<T, s::Rectangle> || std::is_same_v<T, s::Oval> ||
                           std::is_same_v<T, s::TextBox> || std::is_same_v<T, s::Typewriter> ||
                           std::is_same_v<T, s::FillSignMark> || std::is_same_v<T, s::Stamp> ||
                           std::is_same_v<T, s::TypedSignature>)
          return boxed(v.rect);
        else if constexpr (std::is_same_v<T, s::Picture>) {
          // A picture may be thinner than 1 unit, as long as neither side is empty; the other
          // rectangle shapes need at least 1.
          if (const auto b = sized(v.rect, 0))
            return *b;
          return invalid("rectangle (empty)");
        } else if constexpr (std::is_same_v<T, s::Caret>) {
          if (const auto b = sized(v.rect, 1))
            return *b;
          return invalid("caret");
        } else if constexpr (std::is_same_v<T, s::Line>) {
          // The length is measured, not width and height, so horizontal and vertical lines pass.
          if (!usable_all({v.from[0], v.from[1], v.to[0], v.to[1]}) ||
              std::hypot(v.to[0] - v.from[0], v.to[1] - v.from[1]) < 1)
            return invalid("line (too short)");
          const Point two[] = {pt(v.from), pt(v.to)};
          return widened(*bounds(two), ending_pad(v.start, v.end));
        } else if constexpr (std::is_same_v<T, s::Drawing> ||
                             std::is_same_v<T, s::SignatureDrawing>)
          return drawn(v.strokes);
        else if constexpr (std::is_same_v<T, s::Polygon>) {
          const auto b = v.vertices.size() >= 3 ? vertex_bounds(v.vertices) : std::nullopt;
          // Both sides must reach 1, so points on one horizontal or vertical line are refused as a
          // polygon.
          if (!b || (*b)[2] - (*b)[0] < 1 || (*b)[3] - (*b)[1] < 1)
            return invalid("polygon (it needs three points)");
          // Cloud edges bulge beyond the vertices and need more room: with a width of 2 the
          // padding is 2 + 13.5 = 15.5.
          return widened(*b, pad + (v.cloud ? 2.25 * w + 9 : 0));
        } else if constexpr (std::is_same_v<T, s::Polyline>) {
          const auto b = v.vertices.size() >= 2 ? vertex_bounds(v.vertices) : std::nullopt;
          // Refused only when both sides are under 1: unlike a polygon, connected lines may be
          // perfectly flat.
          if (!b || ((*b)[2] - (*b)[0] < 1 && (*b)[3] - (*b)[1] < 1))
            return invalid("connected lines (they need two points)");
          return widened(*b, ending_pad(v.start, v.end));
        } else {
          static_assert(std::is_same_v<T, s::Callout>);
          const auto box = sized(v.rect, 1);
          if (!box || !usable_all({v.knee[0], v.knee[1], v.tip[0], v.tip[1]}))
            return invalid("callout");
          const Point two[] = {pt(v.knee), pt(v.tip)};
          // The leader's box is widened for its ending, then joined with the text box. For a text
          // box 0, 0, 100, 50, a knee at 110, 25, a tip at 150, 25 and a width of 1, the widening
          // is 10.5 and the result 0, 0, 160.5, 50.
          const Box leader = widened(*bounds(two), 3.5 * w + 7);
          return Box{std::min((*box)[0], leader[0]), std::min((*box)[1], leader[1]),
                     std::max((*box)[2], leader[2]), std::max((*box)[3], leader[3])};
        }
      },
      shape.value);
}

} // namespace folvex_annot
