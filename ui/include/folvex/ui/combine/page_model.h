#pragma once
// What the tab page works out each frame without drawing: why Combine cannot run, the entries
// of the skip prompt, and which action a key press asks for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folvex/ui/combine/combine_tab.h"

namespace folvex_ui::combine_ui {

// Why Combine cannot run now ("Add at least two files", "{name} can't be combined: {why}",
// "Check the pages of {name}: {why}"); none when it can. `checks` go with `files` by position.
std::optional<std::string> blocker(const std::vector<CombineFile>& files,
                                   const std::vector<RangeCheck>& checks);

// The same, kept as files are appended to the end of the list: what decides is remembered by
// position, so a row landing costs only its own look.
class BlockerScan {
 public:
  // The file at the next position and its range check (none when it has no check).
  void add(const CombineFile& file, const RangeCheck* check);
  // The blocker of the files added, which are `files` with `checks` by position.
  std::optional<std::string> text(const std::vector<CombineFile>& files,
                                  const std::vector<RangeCheck>& checks) const;

 private:
  // Only whether two inputs can be combined counts: the first usable origin, and whether
  // another one came.
  std::optional<std::uint64_t> usable_origin_;
  bool two_usable_ = false;
  std::optional<std::size_t> first_unreadable_;
  std::optional<std::size_t> first_stop_;  // a failed range, or a file still locked
  std::size_t count_ = 0;
};

// The files the skip prompt names: the unreadable ones, once per input, in list order.
std::vector<std::pair<std::string, std::string>> skipped(const std::vector<CombineFile>& files);

// The keys pressed this frame that the tab reads (each one consumed when it decides).
struct TabKeys {
  bool select_all = false;  // Command-A
  bool space = false;       // without modifiers
  bool space_allowed = false;  // no widget, or the view, has the keyboard focus
  bool alt_up = false, alt_down = false;
  bool remove = false;  // Delete or Backspace without modifiers
  bool up = false, down = false, left = false, right = false;
  bool shift = false;
};

// The action the keys ask for: `selected` a file or page is selected, `grid` the grid view
// with `columns` columns.
std::optional<TabAction> key_action(const TabKeys& keys, bool selected, bool grid,
                                    std::size_t columns);

}  // namespace folvex_ui::combine_ui
