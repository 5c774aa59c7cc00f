#pragma once
// Small conversions and tests the canvas's painters share.
#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "folvex/quarn-ui/color.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::canvas {

// The toolkit blends straight alpha; every colour here is premultiplied and passes through this.
inline ImU32 col(theme::Color c) { return quarn_ui::packed_straight(c); }

inline ImVec2 im(Vec2 v) { return {v.x, v.y}; }

// Whether two rectangles overlap or share an edge.
inline bool touches(const Rect& a, const Rect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// How many pages apart two page indices are.
inline std::uint64_t page_distance(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

// Whether a text is empty or only ASCII white space (space, tab, line ends, form feed).
inline bool blank(std::string_view s) {
  return std::ranges::all_of(s, [](unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); });
}

}  // namespace folvex_ui::canvas
