// Keeping the list's derived facts: the file facts follow the revision, the count, the language
// and the range texts; the selection's follow the selection and the file facts.
#include "combine/row_facts.h"

#include <imgui.h>

#include "folvex/ui/app.h"
#include "folvex/ui/combine/page_model.h"

namespace folvex_ui::combine_ui {

namespace {

bool can_expand(const CombineFile& file, const RangeCheck& check) {
  return file.access == Access::Open && !file.problem && check && check->first >= min_expand_pages &&
         check->first <= max_expand_pages;
}

// Range texts are left out on purpose: they change without a new revision, and
// `follow_range_edits` compares them one by one.
bool file_structure_current(const RowFacts& facts, const FolvexApp& app) {
  return facts.files_known && facts.revision == app.combine.revision &&
         facts.count == app.combine_files.size() && facts.lang == i18n::CURRENT;
}

// A Pages field edit changes one range text: only its check, the status and the blocker follow
// (the duplicate flags and positions do not depend on it).
void follow_range_edits(RowFacts& facts, FolvexApp& app) {
  // Indexes `ranges` and `checks` by file position, so call it only while `file_structure_current`
  // holds.
  auto& files = app.combine_files;
  bool edited = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (facts.ranges[i] == files[i].range) continue;
    facts.ranges[i] = files[i].range;
    facts.checks[i] = files[i].checked_range();
    edited = true;
  }
  if (!edited) return;
  // The count and the scan can only take rows in, not give one up, so one edited range means
  // adding every row again.
  facts.counts = {};
  facts.blocking = {};
  for (std::size_t i = 0; i < files.size(); ++i) {
    facts.counts.add(files[i], &facts.checks[i]);
    facts.blocking.add(files[i], &facts.checks[i]);
    facts.expandable[i] = can_expand(files[i], facts.checks[i]);
  }
  facts.status = facts.counts.texts();
  facts.blocker = facts.blocking.text(files, facts.checks);
  // The first makes the selection's facts out of date, the second whatever is kept per row.
  ++facts.files_generation;
  ++facts.rows_generation;
}

// The rows from `from` on, taken into facts that hold the rows before.
void take_rows(RowFacts& facts, FolvexApp& app, std::size_t from) {
  // Every list by position grows by one entry per file, so `from` must equal their present length.
  // The pointers to `checks.back()` hold for one pass only, as the next push can move the vector.
  auto& files = app.combine_files;
  for (std::size_t i = from; i < files.size(); ++i) {
    CombineFile& file = files[i];
    facts.ranges.push_back(file.range);
    facts.checks.push_back(file.checked_range());
    facts.ids.push_back(file.id);
    facts.readable.push_back(file.access == Access::Open && !file.problem);
    facts.expandable.push_back(can_expand(file, facts.checks.back()));
    facts.position.emplace(file.id, i);
    facts.duplicates.add(file, facts.duplicate);
    facts.counts.add(file, &facts.checks.back());
    facts.blocking.add(file, &facts.checks.back());
  }
  facts.revision = app.combine.revision;
  facts.count = files.size();
  facts.status = facts.counts.texts();
  facts.blocker = facts.blocking.text(files, facts.checks);
  ++facts.files_generation;
}

void work_out_file_facts(RowFacts& facts, FolvexApp& app) {
  // The generations outlive the reset. If they started again from 0, something kept for an older
  // generation could match a new one by chance. With both at 7, `take_rows` raises
  // `files_generation` to 8 while `made_with` stays 7, so the selection's facts are worked out
  // again.
  const std::uint64_t generation = facts.files_generation;
  const std::uint64_t rows = facts.rows_generation;
  const std::uint64_t made_with = facts.made_with;
  facts = RowFacts{};
  facts.files_generation = generation;
  facts.rows_generation = rows + 1;
  facts.made_with = made_with;
  facts.lang = i18n::CURRENT;
  facts.ranges.reserve(app.combine_files.size());
  facts.checks.reserve(app.combine_files.size());
  take_rows(facts, app, 0);
  facts.files_known = true;
}

void work_out_selection_facts(RowFacts& facts, const FolvexApp& app) {
  const auto& files = app.combine_files;
  const auto& selection = app.combine.selection;
  facts.selection = selection;
  facts.made_with = facts.files_generation;
  facts.selected.assign(files.size(), false);
  facts.selected_count = 0;
  facts.locked_selected = false;
  // An id no longer in the list is passed over, so `selected_count` can be lower than the size of
  // the selection.
  for (const std::uint64_t id : selection) {
    const auto at = facts.position_of(id);
    if (!at) continue;
    facts.selected[*at] = true;
    ++facts.selected_count;
    facts.locked_selected |= files[*at].access != Access::Open;
  }
  facts.remove_label = combine_ui::remove_label(files, selection, 0);
}

}  // namespace

// Call it once the files are in the list and the new revision is set, since `take_rows` records
// the app's present revision. `revision` and `from` describe the list before the append; if the
// facts don't match them, nothing is touched and the next look works everything out.
void rows_appended(FolvexApp& app, std::uint64_t revision, std::size_t from) {
  const auto& slot = app.combine.facts;
  if (!slot) return;
  RowFacts& facts = *slot;
  if (!facts.files_known || facts.revision != revision || facts.count != from ||
      facts.lang != i18n::CURRENT || app.combine_files.size() < from)
    return;
  // Asked before `take_rows`, which raises `files_generation` and would make the answer false
  // every time.
  const bool selection_current =
      facts.made_with == facts.files_generation && facts.selection == app.combine.selection;
  take_rows(facts, app, from);
  // New rows are never selected: the selection's facts only grow by as many unset flags.
  if (selection_current) {
    facts.selected.resize(app.combine_files.size(), false);
    facts.made_with = facts.files_generation;
  }
}

std::optional<std::size_t> RowFacts::position_of(std::uint64_t id) const {
  const auto at = position.find(id);
  if (at == position.end()) return std::nullopt;
  return at->second;
}

const RowFacts& row_facts(FolvexApp& app) { return row_facts_for_update(app); }

const RowFacts& seen_row_facts(FolvexApp& app) {
  return app.combine.facts ? *app.combine.facts : row_facts(app);
}

// The frame count belongs to the ImGui context, so without a context no look is noted and later
// calls take the full check.
void note_look(FolvexApp& app) {
  if (app.combine.facts && ImGui::GetCurrentContext())
    app.combine.facts->looked_in_frame = ImGui::GetFrameCount();
}

void forget_look(FolvexApp& app) {
  if (app.combine.facts) app.combine.facts->looked_in_frame.reset();
}

// Recorded changes, a changed count and a changed language are still noticed here; the walk over
// the range texts is what it saves. An empty `looked_in_frame` equals no frame number.
RowFacts& row_facts_later_in_frame(FolvexApp& app) {
  const auto& slot = app.combine.facts;
  // A second walk over every range text in one frame costs as much as the rest of the facts.
  if (slot && ImGui::GetCurrentContext() && slot->looked_in_frame == ImGui::GetFrameCount() &&
      file_structure_current(*slot, app))
    return *slot;
  return row_facts_for_update(app);
}

// File facts come first, because the selection's facts use their positions and generation. The
// object is updated in place, so a reference from an earlier call sees the new values, while
// references into its lists may no longer hold.
RowFacts& row_facts_for_update(FolvexApp& app) {
  auto& slot = app.combine.facts;
  if (!slot) slot = std::make_shared<RowFacts>();
  RowFacts& facts = *slot;
  if (!file_structure_current(facts, app)) work_out_file_facts(facts, app);
  else follow_range_edits(facts, app);
  if (facts.made_with != facts.files_generation || facts.selection != app.combine.selection)
    work_out_selection_facts(facts, app);
  return facts;
}

}  // namespace folvex_ui::combine_ui
