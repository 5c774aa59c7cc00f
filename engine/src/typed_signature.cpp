// A typed name as signature strokes: the script face's outline fitted into the signature's
// rectangle and turned with the page.
#include <algorithm>
#include <cmath>

#include "folvex/engine/signature_image.h"
#include "folvex/fonts/script.h"

namespace folvex_engine {

// Turns a typed name into strokes whose points are fractions of the signature's rectangle. The
// outline is measured first, the rectangle is sized from the wanted height, and each point is then
// scaled and turned. Text without contours, or a size or position that is unusable, gives none.
std::optional<folvex_annot::Shape> typed_signature_shape(double x, double y, std::string_view text,
                                                         std::uint32_t rotation, double height) {
  const auto outline = folvex_fonts::script::script_outline(text);
  if (outline.contours.empty() || !(outline.advance > 0)) return std::nullopt;
  // The box starts from the advance, ascent and descent and only grows, for strokes that reach
  // outside them.
  double left = 0, right = outline.advance, bottom = outline.descent, top = outline.ascent;
  for (const auto &contour : outline.contours)
    for (const auto &p : contour) {
      left = std::min(left, p.x), right = std::max(right, p.x);
      bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
  // The floor of 0.1 keeps the divisions by the vertical span away from zero.
  const double span_x = right - left, span_y = std::max(top - bottom, 0.1);
  if (!(height > 0) || !std::isfinite(height) || !(span_x > 0) || !std::isfinite(x) ||
      !std::isfinite(y))
    return std::nullopt;
  // Proportions are kept: spans of 3 by 1.5 at height 40 give a width of 80.
  const double w = span_x * height / span_y, h = height;
  if (!std::isfinite(w)) return std::nullopt;
  folvex_annot::shapes::TypedSignature shape;
  shape.rect = signature_image::placement(x, y, w, h, rotation);
  shape.outline.reserve(outline.contours.size());
  for (const auto &contour : outline.contours) {
    auto &stroke = shape.outline.emplace_back();
    stroke.reserve(contour.size());
    for (const auto &p : contour) {
      const double u = (p.x - left) / span_x, v = (p.y - bottom) / span_y;
      switch (rotation) {
      // At 90 the text's lower left corner (0, 0) lands on (1, 0) and its lower right on (1, 1),
      // so the name runs up the right edge.
      case 90: stroke.push_back({1 - v, u}); break;
      case 180: stroke.push_back({1 - u, 1 - v}); break;
      case 270: stroke.push_back({v, 1 - u}); break;
      default: stroke.push_back({u, v}); break;
      }
    }
  }
  return folvex_annot::Shape{std::move(shape)};
}

} // namespace folvex_engine
