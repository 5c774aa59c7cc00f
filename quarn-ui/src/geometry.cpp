#include "folvex/quarn-ui/layout/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarn_ui::layout::geometry {

bool SplitSize::valid() const {
  if (!std::isfinite(value) || value < 0.0f) return false;
  return value <= (kind == Kind::Ratio ? 1.0f : max_extent);
}

bool finite_ordered(const Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) &&
         std::isfinite(r.max.y) && r.min.x <= r.max.x && r.min.y <= r.max.y;
}

bool usable(const Rect& r) {
  if (!std::isfinite(r.min.x) || !std::isfinite(r.min.y) || !std::isfinite(r.max.x) ||
      !std::isfinite(r.max.y))
    return false;
  const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  return w > 0 && h > 0 && w <= max_extent && h <= max_extent;
}

bool contains(const Rect& r, Vec2 p) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

Rect empty_rect() {
  constexpr float inf = std::numeric_limits<float>::infinity();
  return {{inf, inf}, {-inf, -inf}};
}

std::optional<SplitLayout> split_rect(Rect rect, SplitAxis axis, SplitSize size, float gap,
                                      float min) {
  if (!finite_ordered(rect) || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
    return std::nullopt;
  if (!std::isfinite(gap) || gap < 0 || !std::isfinite(min) || min < 0 ||
      !std::isfinite(size.value))
    return std::nullopt;
  const bool across = axis == SplitAxis::Horizontal;
  const float extent = across ? rect.width() : rect.height();
  const float used_gap = std::min(gap, extent);
  const float available = extent - used_gap;
  double wanted = 0;
  switch (size.kind) {
    case SplitSize::Kind::Ratio: wanted = double{size.value} * available; break;
    case SplitSize::Kind::FixedFirst: wanted = size.value; break;
    case SplitSize::Kind::FixedSecond: wanted = double{available} - size.value; break;
  }
  const double lo = std::min<double>(min, available / 2.0);
  const double hi = available - lo;
  SplitLayout out;
  out.first_extent = static_cast<float>(std::clamp(wanted, lo, std::max(lo, hi)));
  out.available = available;
  if (across) {
    const float x1 = std::min(rect.min.x + out.first_extent, rect.max.x);
    const float x2 = std::min(x1 + used_gap, rect.max.x);
    out.first = {rect.min, {x1, rect.max.y}};
    out.handle = {{x1, rect.min.y}, {x2, rect.max.y}};
    out.second = {{x2, rect.min.y}, rect.max};
  } else {
    const float y1 = std::min(rect.min.y + out.first_extent, rect.max.y);
    const float y2 = std::min(y1 + used_gap, rect.max.y);
    out.first = {rect.min, {rect.max.x, y1}};
    out.handle = {{rect.min.x, y1}, {rect.max.x, y2}};
    out.second = {{rect.min.x, y2}, rect.max};
  }
  return out;
}

std::optional<SplitSize> SplitLayout::resized(SplitSize size, float delta, float min) const {
  if (!std::isfinite(size.value) || !std::isfinite(delta) || !std::isfinite(min) || min < 0 ||
      !(available > 0))
    return std::nullopt;
  const double lo = std::min<double>(min, available / 2.0);
  const double hi = available - lo;
  const double next = std::clamp(double{first_extent} + delta, lo, std::max(lo, hi));
  switch (size.kind) {
    case SplitSize::Kind::Ratio:
      return SplitSize::ratio(static_cast<float>(next / available));
    case SplitSize::Kind::FixedFirst: return SplitSize::fixed_first(static_cast<float>(next));
    case SplitSize::Kind::FixedSecond:
      return SplitSize::fixed_second(static_cast<float>(available - next));
  }
  return std::nullopt;
}

ExtentBounds divider_bounds(float space, float first_min, float first_max, float second_min,
                            float second_max) {
  const double a = space;
  double s = 1;
  if (double{first_min} + second_min > a) s = a / std::max(double{first_min} + second_min, 1.0);
  const double lo = std::min(first_min * s, a);
  const double hi = std::min(std::max(a - second_min * s, lo), a);
  const double lo2 = std::max(lo, a - second_max);
  const double hi2 = std::min(hi, double{first_max});
  if (lo2 > hi2) return {static_cast<float>(lo), static_cast<float>(hi)};
  return {static_cast<float>(lo2), static_cast<float>(hi2)};
}

}  // namespace quarn_ui::layout::geometry
