#pragma once
// Marks on a turned line: whether a glyph lies under an area given by its four corners rather
// than by an upright rectangle, so that a mark that follows its words' slant covers them and not
// their neighbours.
#include <array>

#include "folvex/redact/records.h"

namespace folvex_redact::interp::detail {

struct Corner {
  double x = 0, y = 0;
};

// A glyph's box as it is painted: the corners of its text-space box, in order around it, from
// (0, descent) along the advance.
using GlyphCorners = std::array<Corner, 4>;

// Whether the corners span their rectangle whole: an upright area, which the rectangle tests
// serve as they are.
bool upright(const Quad &area, const Rect &box);

// Whether the area covers the glyph: the overlap of the two shapes, measured along the glyph's
// own edges, is more than a fifth of the glyph's extent (capped at one unit) both ways, as the
// upright test asks of rectangles.
bool covers(const Quad &area, const GlyphCorners &glyph);

// The area's corners in order around it, counterclockwise.
std::array<Corner, 4> around(const Quad &area);

// Whether the area and the rectangle share an area of their own (touching does not count).
bool meets(const Quad &area, const Rect &box);

// Whether the point lies in the area, edges included.
bool holds(const Quad &area, Corner point);
// Whether the point lies in the area or within a hundredth of a unit of it, as the upright tests
// widen their rectangles.
bool holds_within(const Quad &area, Corner point);
// Whether the point lies in an area whose corners `around` has put in order already.
bool holds_ordered(const std::array<Corner, 4> &corners, Corner point);

} // namespace folvex_redact::interp::detail
