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
#include "colours.h"

namespace folvex_ui::canvas {

// The toolkit blends straight alpha; every colour here is premultiplied and passes through this.
inline ImU32 col(theme::Color c) { return quarn_ui::packed_straight(c); }

inline ImVec2 im(Vec2 v) { return {v.x, v.y}; }

// A canvas colour told as premultiplied bytes, as the toolkit draws it.
inline ImU32 packed(colours::Rgba premultiplied) {
  const colours::Rgba s = colours::straight(premultiplied);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

// A point kept within a rectangle, and the rectangle two corners span.
inline Vec2 clamped(Vec2 p, const Rect& r) {
  return {std::clamp(p.x, r.x0, r.x1), std::clamp(p.y, r.y0, r.y1)};
}
inline Rect spanned(Vec2 a, Vec2 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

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
