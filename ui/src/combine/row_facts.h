#pragma once
// What the list, the toolbar and the status line derive from every staged file (page checks,
// duplicate flags, the status texts, the Combine blocker, the selection's counts), worked out
// once per change instead of once per frame: with 1,000 rows the frame otherwise spends its
// time rebuilding what did not change.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/combine/list_model.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::combine_ui {

struct RowFacts {
  // What the file facts were worked out from: a staging piece, an undo or any recorded change
  // raises the revision; a Pages field edit changes a range text without recording.
  std::uint64_t revision = 0;
  std::size_t count = 0;
  i18n::Lang lang;
  std::vector<std::string> ranges;
  bool files_known = false;
  // By position in the list.
  std::vector<RangeCheck> checks;
  std::vector<bool> duplicate;
  std::unordered_map<std::uint64_t, std::size_t> position;  // by file id
  StatusTexts status;
  std::optional<std::string> blocker;  // besides the job's own
  // The selection's, worked out from this selection with the file facts of `made_with`.
  std::set<std::uint64_t> selection;
  std::uint64_t made_with = 0;
  std::uint64_t files_generation = 0;  // raised whenever the file facts are worked out again
  std::vector<bool> selected;          // by position
  std::size_t selected_count = 0;
  bool locked_selected = false;
  std::string remove_label;  // while no pages are selected

  // The position of a staged file.
  std::optional<std::size_t> position_of(std::uint64_t id) const;
};

// The facts of the tab's files as they are now, worked out again only where something changed
// (checking costs one comparison of each file's range text).
const RowFacts& row_facts(FolvexApp& app);

}  // namespace folvex_ui::combine_ui
