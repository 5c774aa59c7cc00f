#pragma once
// The stored layout's split that a split of the displayed layout (the stored one without the
// inspector, or without the panes folded in a narrow window) stands for.
#include <optional>
#include <span>
#include <vector>

#include "folvex/ui/docking/workspace.h"

namespace folvex_ui::docking {

// The path in `stored` of the first split (depth first, first child before second) that, with
// the inspector closed, equals the split at `path` in `displayed` and whose two children each
// hold a panel other than the inspector; none when there is no such split.
std::optional<std::vector<bool>> saved_split_path(const Layout& displayed, const Layout& stored,
                                                  const std::vector<bool>& path);
// The same for a displayed layout that lacks every panel of `closed`.
std::optional<std::vector<bool>> saved_split_path(const Layout& displayed, const Layout& stored,
                                                  const std::vector<bool>& path,
                                                  std::span<const Panel> closed);

}  // namespace folvex_ui::docking
