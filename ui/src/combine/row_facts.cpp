// Keeping the list's derived facts: the file facts follow the revision, the count, the language
// and the range texts; the selection's follow the selection and the file facts.
#include "combine/row_facts.h"

#include "folvex/ui/app.h"
#include "folvex/ui/combine/page_model.h"

namespace folvex_ui::combine_ui {

namespace {

bool file_structure_current(const RowFacts& facts, const FolvexApp& app) {
  return facts.files_known && facts.revision == app.combine.revision &&
         facts.count == app.combine_files.size() && facts.lang == i18n::CURRENT;
}

// A Pages field edit changes one range text: only its check, the status and the blocker follow
// (the duplicate flags and positions do not depend on it).
void follow_range_edits(RowFacts& facts, FolvexApp& app) {
  auto& files = app.combine_files;
  bool edited = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (facts.ranges[i] == files[i].range) continue;
    facts.ranges[i] = files[i].range;
    facts.checks[i] = files[i].checked_range();
    edited = true;
  }
  if (!edited) return;
  facts.status = status_texts(files, facts.checks);
  facts.blocker = blocker(files, facts.checks);
}

void work_out_file_facts(RowFacts& facts, FolvexApp& app) {
  auto& files = app.combine_files;
  facts.revision = app.combine.revision;
  facts.count = files.size();
  facts.lang = i18n::CURRENT;
  facts.ranges.clear();
  facts.checks.clear();
  facts.position.clear();
  facts.ranges.reserve(files.size());
  facts.checks.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    facts.ranges.push_back(files[i].range);
    facts.checks.push_back(files[i].checked_range());
    facts.position.emplace(files[i].id, i);
  }
  facts.duplicate = duplicates(files);
  facts.status = status_texts(files, facts.checks);
  facts.blocker = blocker(files, facts.checks);
  facts.files_known = true;
  ++facts.files_generation;
}

void work_out_selection_facts(RowFacts& facts, const FolvexApp& app) {
  const auto& files = app.combine_files;
  const auto& selection = app.combine.selection;
  facts.selection = selection;
  facts.made_with = facts.files_generation;
  facts.selected.assign(files.size(), false);
  facts.selected_count = 0;
  facts.locked_selected = false;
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

std::optional<std::size_t> RowFacts::position_of(std::uint64_t id) const {
  const auto at = position.find(id);
  if (at == position.end()) return std::nullopt;
  return at->second;
}

const RowFacts& row_facts(FolvexApp& app) {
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
