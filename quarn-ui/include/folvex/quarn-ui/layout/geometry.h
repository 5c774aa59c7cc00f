#pragma once
// Split geometry shared by the docking model and its drawing: split axes, split sizes and the
// size limits of panels.
#include <cstdint>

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

}  // namespace quarn_ui::layout::geometry
