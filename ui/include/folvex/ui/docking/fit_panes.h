#pragma once
// The docking layout giving way to the page in a narrow window: the side panes narrow, then the
// one the user asked for less recently folds away. Only the displayed layout changes; the stored
// workspace keeps every width the user chose.
#include <optional>
#include <vector>

#include "folvex/ui/docking/fit_sides.h"
#include "folvex/ui/docking/workspace.h"

namespace folvex_ui::docking {

// What fitting did to a layout.
struct FittedLayout {
  Layout folded;     // the layout with the folded panes closed, sizes as stored
  Layout displayed;  // `folded` with the narrowed widths
  std::vector<Panel> closed;  // the panels folded away
};

// Fits the side-by-side splits that lead to the document view into `width` (split gap `gap`):
// the pane holding `keep` folds last.
FittedLayout fit_layout(const Layout& layout, float width, float gap, std::optional<Panel> keep);

}  // namespace folvex_ui::docking
