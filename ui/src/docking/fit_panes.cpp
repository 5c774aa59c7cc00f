// Side panes that give way to the page when the window is narrow.
#include "folvex/ui/docking/fit_panes.h"

#include <algorithm>
#include <cmath>

namespace folvex_ui::docking {

namespace {

model::Permissions every_permission(const Panel&) { return {}; }

constexpr float min_panel = 96;  // the dock area's floor under every panel's minimum

// Copies the subtree into a temporary layout to use its panel listing.
std::vector<Panel> panels_of(const Node& node) {
  Layout l;
  l.root = node;
  return l.panels();
}

// The narrowest the subtree may be drawn, as the dock area lays it out.
float min_width(const Node& node, float gap, std::size_t depth = 0) {
  if (depth > model::max_depth) return 0;
  if (const auto* s = node.split()) {
    const float a = min_width(*s->first, gap, depth + 1), b = min_width(*s->second, gap, depth + 1);
    // Side by side the widths add up, otherwise the wider child decides: tools (240) beside the
    // inspector (260) with a gap of 8 needs 508.
    return s->axis == model::SplitAxis::Horizontal ? a + b + gap : std::max(a, b);
  }
  float widest = 0;
  // Panels in one group share its width, so the widest minimum counts.
  for (const Panel p : panels_of(node)) widest = std::max(widest, std::max(panel_limits(p).min.width, min_panel));
  return widest;
}

// One side-by-side split on the way from the root to the document view.
struct Level {
  // From the root down, true meaning the second child.
  std::vector<bool> path;
  bool side_second = false;  // the pane is the split's second child
  SplitSize size;
  SideWant want;
  bool holds_keep = false;
  std::vector<Panel> panels;
};

// Lists the panes beside the page, outermost first, with the width each now takes. Splits that are
// not side by side add no level and leave the width alone, but still lengthen the path.
std::vector<Level> levels_to_page(const Layout& layout, float width, float gap,
                                  std::optional<Panel> keep) {
  std::vector<Level> out;
  if (!layout.root) return out;
  const Node* at = &*layout.root;
  std::vector<bool> path;
  while (const auto* s = at->split()) {
    if (path.size() >= model::max_depth) break;
    const std::vector<Panel> second_panels = panels_of(*s->second);
    const bool page_second = std::ranges::find(second_panels, Panel::canvas) != second_panels.end();
    const Node& side = page_second ? *s->first : *s->second;
    if (s->axis == model::SplitAxis::Horizontal) {
      // With the default layout, width 1000 and gap 8, 992 is available and tools takes 272,
      // leaving 720. Of that 712 is available, the inspector takes 330 and the page keeps 382.
      const float available = std::max(width - gap, 0.0f);
      float first = 0;
      switch (s->size.kind) {
        case SplitSize::Kind::Ratio: first = s->size.value * available; break;
        case SplitSize::Kind::FixedFirst: first = s->size.value; break;
        case SplitSize::Kind::FixedSecond: first = available - s->size.value; break;
      }
      first = std::clamp(std::isfinite(first) ? first : 0.0f, 0.0f, available);
      Level level{path, !page_second, s->size, {}, false, panels_of(side)};
      level.want = {page_second ? first : available - first, min_width(side, gap)};
      level.holds_keep = keep && std::ranges::find(level.panels, *keep) != level.panels.end();
      out.push_back(std::move(level));
      width = available - out.back().want.wanted;
    }
    path.push_back(page_second);
    at = page_second ? s->second.get() : s->first.get();
  }
  return out;
}

// The reverse of the reading above: turns a pane width back into a split size of the same kind, so
// a ratio stays a ratio.
SplitSize size_for(const Level& level, float node_width, float gap, float pane) {
  const float available = std::max(node_width - gap, 0.0f);
  const float first = std::clamp(level.side_second ? available - pane : pane, 0.0f, available);
  switch (level.size.kind) {
    // The even share avoids dividing by zero when the node has no room.
    case SplitSize::Kind::Ratio: return SplitSize::ratio(available > 0 ? first / available : 0.5f);
    case SplitSize::Kind::FixedFirst: return SplitSize::fixed_first(first);
    case SplitSize::Kind::FixedSecond: break;
  }
  return SplitSize::fixed_second(available - first);
}

}  // namespace

// In the result, displayed has panes resized and folded, folded has the same panes closed but no
// sizes rewritten, and closed lists their panels.
FittedLayout fit_layout(const Layout& layout, float width, float gap, std::optional<Panel> keep) {
  FittedLayout out{layout, layout, {}};
  const std::vector<Level> levels = levels_to_page(layout, width, gap, keep);
  if (levels.empty()) return out;
  std::vector<SideWant> wants;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    wants.push_back(levels[i].want);
    // Panes fold from the outside in; the one holding keep is added after the others, so it folds
    // last.
    if (!levels[i].holds_keep) order.push_back(i);
  }
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i].holds_keep) order.push_back(i);
  const std::vector<SideFit> fits = fit_sides(width, gap, page_min_width, wants, order);
  // Sizes first, along the paths of the whole tree; folding then removes splits.
  // A split inside a changed one is sized again: its share of the narrower space may differ.
  float node_width = width;
  bool changed = false;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (fits[i].folded) {
      changed = true;
      // node_width is left alone, because a folded pane gives back both its width and its gap.
      continue;
    }
    // Untouched panes are skipped, so a layout that already fits comes back with its sizes
    // unchanged.
    if (changed || fits[i].width != levels[i].want.wanted) {
      changed = true;
      (void)out.displayed.apply_with_permissions(
          Action::ResizeSplit{levels[i].path, size_for(levels[i], node_width, gap, fits[i].width)},
          every_permission);
    }
    node_width = std::max(node_width - gap - fits[i].width, 0.0f);
  }
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (!fits[i].folded) continue;
    // Closing each panel of the pane makes its split disappear, which is why the paths had to be
    // used before this.
    for (const Panel p : levels[i].panels) {
      (void)out.displayed.apply_with_permissions(Action::Close{p}, every_permission);
      (void)out.folded.apply_with_permissions(Action::Close{p}, every_permission);
      out.closed.push_back(p);
    }
  }
  return out;
}

}  // namespace folvex_ui::docking
