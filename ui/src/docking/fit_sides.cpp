// Widths for side panes that give way to the page.
#include "folvex/ui/docking/fit_sides.h"

#include <algorithm>
#include <cmath>

namespace folvex_ui::docking {

namespace {

// NaN, infinities and negative widths count as 0.
float safe_side_width(float v) { return std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace

// Tries the wanted widths, then shrinks panes towards their minimums, then folds the next pane in
// fold_order and starts over. Each round returns or folds one more pane, so the loop ends. Results
// are in the order of sides.
std::vector<SideFit> fit_sides(float area, float gap, float page_min, std::span<const SideWant> sides,
                               std::span<const std::size_t> fold_order) {
  gap = safe_side_width(gap);
  const double room = double{safe_side_width(area)} - safe_side_width(page_min);
  std::vector<SideFit> out(sides.size());
  std::vector<double> want(sides.size()), least(sides.size());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    least[i] = safe_side_width(sides[i].min);
    want[i] = std::max<double>(safe_side_width(sides[i].wanted), least[i]);  // drawn no narrower
  }
  std::size_t next_fold = 0;
  for (;;) {
    double need = 0, spare = 0;
    for (std::size_t i = 0; i < sides.size(); ++i) {
      if (out[i].folded) continue;
      need += want[i] + gap;
      spare += want[i] - least[i];
    }
    const double short_by = need - room;
    // With room 616, gap 8, wants 300 and 400 and minimums 200 and 300, need is 716, so 100 is
    // missing out of 200 spare. The share is 0.5 and the widths become 250 and 350.
    if (short_by <= 0 || short_by <= spare) {
      // Each pane gives up the same share of what it can give.
      const double share = short_by <= 0 || spare <= 0 ? 0 : short_by / spare;
      for (std::size_t i = 0; i < sides.size(); ++i)
        if (!out[i].folded) out[i].width = static_cast<float>(want[i] - (want[i] - least[i]) * share);
      return out;
    }
    while (next_fold < fold_order.size() &&
           (fold_order[next_fold] >= sides.size() || out[fold_order[next_fold]].folded))
      ++next_fold;
    // Nothing is left to fold, so the remaining panes keep their minimums even though they exceed
    // the room.
    if (next_fold == fold_order.size()) {
      for (std::size_t i = 0; i < sides.size(); ++i)
        if (!out[i].folded) out[i].width = static_cast<float>(least[i]);
      return out;
    }
    out[fold_order[next_fold++]] = {0, true};
  }
}

}  // namespace folvex_ui::docking
