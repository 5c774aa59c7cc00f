#pragma once
// A toolbar's overflow: which of a row's items fit, and the "…" button whose menu lists the
// items that did not, each with its label and still working.
#include <cstddef>
#include <span>
#include <string_view>

#include "folvex/quarn-ui/buttons.h"

namespace folvex_ui::widgets {

// How a row fits: the first `shown` items are drawn in place; with `overflow` the others go
// into the overflow button's menu.
struct RowFit {
  std::size_t shown = 0;
  bool overflow = false;
  bool operator==(const RowFit&) const = default;
};

// The items of extents (in order) that fit into `room` with `gap` between neighbours. When not
// all of them fit, room is kept after the shown ones for a gap and the `button`-wide overflow
// button. A value that is not finite or is negative counts as 0.
RowFit fit_row(std::span<const float> extents, float gap, float room, float button);

// Where the overflow menu opens from its button.
enum class MenuSide { Below, Left };

// A size × size "…" icon button recorded under `label`; a click opens or closes its menu. True
// while the menu is drawn this frame: fill it with overflow_entry and then call
// end_overflow_menu. `key` tells overflow buttons of one window apart.
bool overflow_menu(folvex_platform::window::Frame& frame, std::string_view key,
                   std::string_view label, float size, MenuSide side = MenuSide::Below);
void end_overflow_menu();
// One hidden item in the open menu, shown greyed when not enabled and with a check mark when
// selected; true when chosen while enabled (the menu then closes).
bool overflow_entry(folvex_platform::window::Frame& frame, std::string_view label, bool enabled,
                    bool selected = false);

}  // namespace folvex_ui::widgets
