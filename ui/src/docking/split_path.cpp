/*
 * Finds the split in the stored tree that matches a split in the displayed tree, where some panels
 * are closed. The path is first followed through the displayed tree; then stored splits are
 * searched for one that equals that node once the closed panels are taken out.
 */
#include "folvex/ui/docking/split_path.h"

#include <algorithm>
#include <utility>

namespace folvex_ui::docking {

namespace {

model::Permissions all_granted(const Panel&) { return {}; }

bool holds_one_not_closed(const Node& node, std::span<const Panel> closed) {
  Layout l;
  l.root = node;
  const auto panels = l.panels();
  return std::ranges::any_of(panels, [&](Panel p) { return std::ranges::find(closed, p) == closed.end(); });
}

}  // namespace

std::optional<std::vector<bool>> saved_split_path(const Layout& displayed, const Layout& stored,
                                                  const std::vector<bool>& path) {
  const Panel inspector[] = {Panel::inspector};
  return saved_split_path(displayed, stored, path, inspector);
}

std::optional<std::vector<bool>> saved_split_path(const Layout& displayed, const Layout& stored,
                                                  const std::vector<bool>& path,
                                                  std::span<const Panel> closed) {
  if (!displayed.root || !stored.root) return std::nullopt;
  const Node* at = &*displayed.root;
  for (const bool second : path) {
    const auto* s = at->split();
    if (!s) return std::nullopt;
    at = second ? s->second.get() : s->first.get();
  }
  // The path must end at a split; a group of panels has no size to look up.
  if (!at->split()) return std::nullopt;
  const Node& wanted = *at;
  // Depth first, first child before second; the tree's depth is bounded by validation.
  std::vector<std::pair<const Node*, std::vector<bool>>> pending{{&*stored.root, {}}};
  std::size_t visited = 0;
  while (!pending.empty() && visited++ < model::max_nodes) {
    auto [node, where] = std::move(pending.back());
    pending.pop_back();
    const auto* s = node->split();
    if (!s) continue;
    // If one side holds only closed panels, the split itself vanishes on display and cannot be the
    // match. With tools closed in the default layout, the root is skipped and displayed path {}
    // maps to stored path {true}.
    if (holds_one_not_closed(*s->first, closed) && holds_one_not_closed(*s->second, closed)) {
      Layout reduced;
      // Works on a copy, so closing panels leaves the stored tree intact.
      reduced.root = *node;
      for (const Panel p : closed)
        if (reduced.contains(p)) (void)reduced.apply_with_permissions(Action::Close{p}, all_granted);
      if (reduced.root && *reduced.root == wanted) return where;
    }
    // Copied before where is extended and moved away for the first child.
    auto second = where;
    second.push_back(true);
    pending.emplace_back(s->second.get(), std::move(second));
    where.push_back(false);
    pending.emplace_back(s->first.get(), std::move(where));
  }
  return std::nullopt;
}

}  // namespace folvex_ui::docking
