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
#include "folvex/ui/combine/page_model.h"
#include "folvex/ui/combine_grid/thumbs.h"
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
  std::vector<std::uint64_t> ids;
  std::vector<bool> readable;  // opened, without a problem
  // Readable without a problem, and taking 2 to 2,000 pages: a card that can show its pages.
  std::vector<bool> expandable;
  std::unordered_map<std::uint64_t, std::size_t> position;  // by file id
  StatusTexts status;
  std::optional<std::string> blocker;  // besides the job's own
  // What the thumbnails keep on show (src/combine_grid/thumbs_app.cpp): the first `shown_rows`
  // rows of the rows generation `shown_for`.
  combine_grid::Shown shown;
  std::optional<std::uint64_t> shown_for;
  std::size_t shown_rows = 0;
  // What the flags, the status and the blocker are kept from as rows are appended.
  DuplicateIndex duplicates;
  StatusCount counts;
  BlockerScan blocking;
  // The selection's, worked out from this selection with the file facts of `made_with`.
  std::set<std::uint64_t> selection;
  std::uint64_t made_with = 0;
  std::optional<int> looked_in_frame;  // see note_look
  std::uint64_t files_generation = 0;  // raised whenever the file facts are worked out again
  // Raised as well unless rows were only appended: what is kept per row stays good until then.
  std::uint64_t rows_generation = 0;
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
// The same, for the caches kept with them.
RowFacts& row_facts_for_update(FolvexApp& app);
// The facts as the frame's page last looked at them, without looking again: for what the page
// draws after it looked and before anything could change a range text.
const RowFacts& seen_row_facts(FolvexApp& app);
// The page looked at the facts in this frame (the toolkit's frame count) and saw every range
// text; a later writer of range texts in the frame forgets it (`forget_look`).
void note_look(FolvexApp& app);
void forget_look(FolvexApp& app);
// The facts for the rest of the frame: as the page looked at them when it did in this frame and
// no recorded change or range writer came since, else looked at again.
RowFacts& row_facts_later_in_frame(FolvexApp& app);

// The files from `from` on were appended to a list of `from` files at `revision`, and the tab's
// revision raised: facts that were current then take in only the new rows (a staging piece lands
// in time of its own size, not the list's). Facts that were not are worked out at the next look.
void rows_appended(FolvexApp& app, std::uint64_t revision, std::size_t from);

}  // namespace folvex_ui::combine_ui
