#pragma once
// How the tabs of one strip share its width: natural widths when they fit, else shrunk evenly
// from the widest down to a minimum, else only some tabs (always the active one) beside an
// overflow button listing the rest.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace quarn_ui::tabs {

// Widths above this are taken as this; non-finite and negative ones as 0.
inline constexpr float max_width = 1'000'000.0f;
// Halving steps of the search for the common cap: a fixed cost whatever the input.
inline constexpr int squeeze_steps = 32;

struct TabFit {
  std::vector<std::pair<std::size_t, float>> shown;  // (index, width), ascending index
  std::vector<std::size_t> hidden;                   // ascending
  float overflow_width = 0;  // reserved after the shown tabs; 0 when nothing is hidden
};

TabFit fit(std::span<const float> natural, std::size_t active, float available, float minimum,
           float overflow);

// Widths of the selected tabs, in the selection's order, cut to one common cap so that they
// fit `available`; a tab is never cut below min(its width, minimum). An index beyond the list
// counts as a tab of width 0.
std::vector<std::pair<std::size_t, float>> squeeze(float available, float minimum,
                                                   std::span<const float> natural,
                                                   std::span<const std::size_t> selection);

}  // namespace quarn_ui::tabs
