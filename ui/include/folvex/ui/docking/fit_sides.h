#pragma once
// Side panes giving way to the page in a narrow window: first they narrow towards their minimum
// widths, then they fold one at a time. A pure function, light enough for any caller.
#include <cstddef>
#include <span>
#include <vector>

namespace folvex_ui::docking {

// The narrowest page the side panes leave: a letter page at two thirds of its size.
constexpr float page_min_width = 480;

// A side pane's wish: its width and the narrowest it may become.
struct SideWant {
  float wanted = 0;
  float min = 0;
};
struct SideFit {
  float width = 0;
  bool folded = false;
  bool operator==(const SideFit&) const = default;
};

// Widths for the side panes of an area `area` wide, each taking `gap` more, so that the page
// keeps at least `page_min` where it can: the panes narrow in proportion to what each can give;
// when even their minimum widths leave the page too little, they fold one at a time in
// `fold_order` (indices into `sides`; sides not listed never fold). Values that are not finite
// or are negative count as 0.
std::vector<SideFit> fit_sides(float area, float gap, float page_min, std::span<const SideWant> sides,
                               std::span<const std::size_t> fold_order);

}  // namespace folvex_ui::docking
