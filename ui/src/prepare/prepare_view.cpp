// Selecting form widgets for preparation: one primary, further ones in the order chosen.
#include "folvex/ui/prepare/prepare_view.h"

#include <algorithm>

namespace folvex_ui::prepare {

// An empty primary equals no target, so this works without a selection too.
bool PrepareView::selected(const Target &target) const {
  return primary == target || std::ranges::find(further, target) != further.end();
}

// Several selected widgets of one field give its name once, with the primary's name first.
std::vector<std::string> PrepareView::names() const {
  std::vector<std::string> out;
  const auto add = [&](const Target &t) {
    if (std::ranges::find(out, t.name) == out.end())
      out.push_back(t.name);
  };
  if (primary)
    add(*primary);
  for (const Target &t : further)
    add(t);
  return out;
}

void PrepareView::select(const Target &target, bool extend) {
  if (!extend || !primary) {
    primary = target;
    further.clear();
    return;
  }
  // Extending with the primary itself deselects it and promotes the oldest further target: A with
  // B and C becomes B with C.
  if (*primary == target) {
    if (further.empty()) {
      primary.reset();
    } else {
      primary = further.front();
      further.erase(further.begin());
    }
    return;
  }
  if (const auto it = std::ranges::find(further, target); it != further.end()) {
    further.erase(it);
    return;
  }
  further.push_back(target);
}

// Unlike an extending select, adding a target twice leaves it selected.
void PrepareView::add(const Target &target) {
  if (selected(target)) return;
  if (!primary) primary = target;
  else further.push_back(target);
}

// The old primary moves to the front of the others: with A primary and B, C further, choosing C
// gives C, then A, B.
void PrepareView::make_primary(const Target &target) {
  if (primary == target) return;
  if (const auto it = std::ranges::find(further, target); it != further.end()) further.erase(it);
  if (primary) further.insert(further.begin(), *primary);
  primary = target;
}

void PrepareView::clear() {
  primary.reset();
  further.clear();
}

} // namespace folvex_ui::prepare
