// The tab page's per-frame rules that need no drawing.
#include "folvex/ui/combine/page_model.h"

#include <set>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::combine_ui {

std::optional<std::string> blocker(const std::vector<CombineFile>& files,
                                   const std::vector<RangeCheck>& checks) {
  std::set<std::uint64_t> origins;
  for (const auto& file : files)
    if (!file.unreadable()) origins.insert(file.origin);
  const auto cannot = [](const CombineFile& file) {
    return i18n::fmt(i18n::t("{name} can't be combined: {why}"),
                     {{"name", file.name}, {"why", *file.problem}});
  };
  if (origins.size() < 2) {
    for (const auto& file : files)
      if (file.unreadable()) return cannot(file);
    return std::string(i18n::t("Add at least two files"));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const CombineFile& file = files[i];
    if (!file.problem) {
      if (i < checks.size() && !checks[i])
        return i18n::fmt(i18n::t("Check the pages of {name}: {why}"),
                         {{"name", file.name}, {"why", checks[i].error()}});
    } else if (file.access != Access::Open) {
      return cannot(file);
    }
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> skipped(const std::vector<CombineFile>& files) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::set<std::uint64_t> seen;
  for (const auto& file : files)
    if (file.unreadable() && seen.insert(file.origin).second)
      entries.emplace_back(file.name, *file.problem);
  return entries;
}

std::optional<TabAction> key_action(const TabKeys& keys, bool selected, bool grid,
                                    std::size_t columns) {
  if (keys.select_all) return act::SelectAll{};
  if (selected) {
    if (keys.space && keys.space_allowed) return act::PreviewSelection{};
    if (keys.alt_up) return act::MoveUp{};
    if (keys.alt_down) return act::MoveDown{};
    if (keys.remove) return act::RemoveSelected{};
  }
  const std::size_t step = grid && columns > 1 ? columns : 1;
  if (keys.up) return act::Step{false, keys.shift, step};
  if (keys.down) return act::Step{true, keys.shift, step};
  if (grid && keys.left) return act::Step{false, keys.shift, 1};
  if (grid && keys.right) return act::Step{true, keys.shift, 1};
  return std::nullopt;
}

}  // namespace folvex_ui::combine_ui
