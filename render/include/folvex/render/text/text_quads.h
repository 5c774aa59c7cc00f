#pragma once
// The quadrilaterals of a run of page text that follow its slant: what a mark over turned text
// records, so that it covers those glyphs and not the upright box around them.
#include <array>
#include <cstddef>
#include <vector>

#include "folvex/render/text/text.h"

namespace folvex_render::text {

// Four view points as the text stands: upper left, upper right, lower left, lower right.
using LineQuad = std::array<Point, 4>;

// One quadrilateral for each stretch of glyphs [start, end) that share a line and a writing
// direction (within about two degrees): the box of their quadrilaterals along that direction and
// across it. Indices past the page text are left out.
std::vector<LineQuad> line_quads(const PageText &page, std::size_t start, std::size_t end);

} // namespace folvex_render::text
