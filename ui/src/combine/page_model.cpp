// The tab page's per-frame rules that need no drawing.
#include "folvex/ui/combine/page_model.h"

#include <set>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::combine_ui {

// Feeds each file to a fresh scan in list order, then asks it for the text. A file past the end of
// `checks` gets a null check, so its range can't stop the combine.
std::optional<std::string> blocker(const std::vector<CombineFile>& files,
                                   const std::vector<RangeCheck>& checks) {
  BlockerScan scan;
  for (std::size_t i = 0; i < files.size(); ++i)
    scan.add(files[i], i < checks.size() ? &checks[i] : nullptr);
  return scan.text(files, checks);
}

// Takes one row at a time and keeps only positions, so rows can be added later without a rescan.
// Usable files are counted by origin: two rows of origin 7 count as one, and a row of origin 9
// then makes two. The first stop is kept, so the message names the topmost row at fault.
void BlockerScan::add(const CombineFile& file, const RangeCheck* check) {
  const std::size_t at = count_++;
  if (!file.unreadable()) {
    if (!usable_origin_) usable_origin_ = file.origin;
    else two_usable_ |= *usable_origin_ != file.origin;
  } else if (!first_unreadable_) {
    first_unreadable_ = at;
  }
  if (first_stop_) return;
  // A readable file with a problem is left out of a combine, so it stops nothing here.
  if (!file.problem ? check && !*check : file.access != Access::Open) first_stop_ = at;
}

// Needs the same files and checks, in the same order, that were given to `add`, because the scan
// holds indexes into them. Too few usable files is reported before any stop.
std::optional<std::string> BlockerScan::text(const std::vector<CombineFile>& files,
                                             const std::vector<RangeCheck>& checks) const {
  const auto cannot = [](const CombineFile& file) {
    return i18n::fmt(i18n::t("{name} can't be combined: {why}"),
                     {{"name", file.name}, {"why", *file.problem}});
  };
  if (!two_usable_) {
    if (first_unreadable_) return cannot(files[*first_unreadable_]);
    return std::string(i18n::t("Add at least two files"));
  }
  if (!first_stop_) return std::nullopt;
  const CombineFile& file = files[*first_stop_];
  if (file.problem) return cannot(file);
  return i18n::fmt(i18n::t("Check the pages of {name}: {why}"),
                   {{"name", file.name}, {"why", checks[*first_stop_].error()}});
}

// Rows that share an origin give one entry, under the name of the first of them in list order.
std::vector<std::pair<std::string, std::string>> skipped(const std::vector<CombineFile>& files) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::set<std::uint64_t> seen;
  for (const auto& file : files)
    if (file.unreadable() && seen.insert(file.origin).second)
      entries.emplace_back(file.name, *file.problem);
  return entries;
}

// The order of the tests is the priority when several keys arrive together. Space that isn't
// allowed falls through to the later keys.
std::optional<TabAction> key_action(const TabKeys& keys, bool selected, bool grid,
                                    std::size_t columns) {
  if (keys.select_all) return act::SelectAll{};
  if (selected) {
    if (keys.space && keys.space_allowed) return act::PreviewSelection{};
    if (keys.alt_up) return act::MoveUp{};
    if (keys.alt_down) return act::MoveDown{};
    if (keys.remove) return act::RemoveSelected{};
  }
  // In a grid of 4 columns, up and down move 4 places and left and right move 1. A column count of
  // 0 or 1 still gives a step of 1.
  const std::size_t step = grid && columns > 1 ? columns : 1;
  if (keys.up) return act::Step{false, keys.shift, step};
  if (keys.down) return act::Step{true, keys.shift, step};
  if (grid && keys.left) return act::Step{false, keys.shift, 1};
  if (grid && keys.right) return act::Step{true, keys.shift, 1};
  return std::nullopt;
}

}  // namespace folvex_ui::combine_ui
