#pragma once
// Split geometry shared by the docking model and its drawing: split axes, split sizes, the size
// limits of panels, and the rectangles of a split's two children and its gap.
#include <cstdint>
#include <optional>

#include "folvex/platform/window_input.h"

namespace quarn_ui::layout::geometry {

// Largest coordinate or extent the docking surface accepts; also stands for "no upper limit".
constexpr float max_extent = 1'000'000.0f;

enum class SplitAxis : std::uint8_t {
  Horizontal,  // first on the left, second on the right
  Vertical,    // first above second
};

// How the space of a split is shared between its two children.
struct SplitSize {
  enum class Kind : std::uint8_t {
    Ratio,        // first gets this fraction of the space, 0..1
    FixedFirst,   // first is this many points, 0..max_extent
    FixedSecond,  // second is this many points, 0..max_extent
  };
  Kind kind = Kind::Ratio;
  float value = 0.5f;

  static SplitSize ratio(float f) { return {Kind::Ratio, f}; }
  static SplitSize fixed_first(float f) { return {Kind::FixedFirst, f}; }
  static SplitSize fixed_second(float f) { return {Kind::FixedSecond, f}; }
  bool operator==(const SplitSize&) const = default;

  // Finite, not below zero (negative zero counts as zero), at most 1 for a ratio and
  // max_extent for the fixed kinds.
  bool valid() const;
};

struct Extent {
  float width = 0;
  float height = 0;
  bool operator==(const Extent&) const = default;
};

// Smallest and largest size of a panel or subtree; max_extent means unbounded.
struct SizeLimits {
  Extent min;
  Extent max;
  bool operator==(const SizeLimits&) const = default;
};

using Rect = folvex_platform::window::Rect;
using Vec2 = folvex_platform::window::Vec2;

// Finite corners, 0 < width <= max_extent and 0 < height <= max_extent.
bool usable(const Rect& r);
// Finite corners, the minimum corner not beyond the maximum one.
bool finite_ordered(const Rect& r);
// Edges count as inside.
bool contains(const Rect& r, Vec2 p);
// The rectangle that contains nothing (minimum corner at +infinity, maximum at -infinity).
Rect empty_rect();

// The two children of a split and the gap between them.
struct SplitLayout {
  Rect first;
  Rect handle;  // the gap; the divider widget occupies it
  Rect second;
  float first_extent = 0;  // along the axis, after clamping
  float available = 0;     // the extent along the axis minus the gap

  // The size of the same kind that moves the boundary by delta; none for non-finite input or
  // when there is no space.
  std::optional<SplitSize> resized(SplitSize size, float delta, float min) const;
};

// Divides rect between a split's children: each gets at least min (or half the space when the
// space is short); none for non-finite or inverted input.
std::optional<SplitLayout> split_rect(Rect rect, SplitAxis axis, SplitSize size, float gap,
                                      float min);

// The lowest and highest extent of the first of two sides sharing `space` along an axis, from
// the sides' limits. Minima that do not fit shrink in proportion; maxima that cannot both be
// honoured are dropped.
struct ExtentBounds {
  float lower = 0;
  float upper = 0;
  bool operator==(const ExtentBounds&) const = default;
};
ExtentBounds divider_bounds(float space, float first_min, float first_max, float second_min,
                            float second_max);

}  // namespace quarn_ui::layout::geometry
