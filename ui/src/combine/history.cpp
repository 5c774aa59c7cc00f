// The Combine tab's own undo history, closing the tab, and the selection the automation
// channel reports.
#include <imgui.h>

#include "combine/stage_job.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace cu = combine_ui;

cu::Snapshot FolvexApp::combine_snapshot() const {
  cu::Snapshot snapshot;
  snapshot.files.reserve(combine_files.size());
  for (const auto& file : combine_files) snapshot.files.push_back(file.clone());
  snapshot.selection = combine.selection;
  snapshot.sort = combine.sort;
  return snapshot;
}

void FolvexApp::combine_push_undo(cu::Snapshot snapshot) {
  ++combine.revision;
  if (combine.undo.size() >= cu::max_undo)
    combine.undo.erase(combine.undo.begin(),
                       combine.undo.begin() + static_cast<std::ptrdiff_t>(combine.undo.size() -
                                                                         cu::max_undo + 1));
  combine.undo.push_back(std::move(snapshot));
  combine.redo.clear();
}

void FolvexApp::combine_record() {
  combine_push_undo(combine_snapshot());
  combine.drag_snapshot.reset();
}

void FolvexApp::combine_history_step(bool undo) {
  if (combine.unlock) return;
  // Half a staging call applied: its undo step is not whole yet.
  if (combine_job && combine_job->progress().applying) return;
  auto& from = undo ? combine.undo : combine.redo;
  auto& to = undo ? combine.redo : combine.undo;
  if (from.empty()) return;
  cu::Snapshot taken = std::move(from.back());
  from.pop_back();
  to.push_back(combine_snapshot());
  combine_files = std::move(taken.files);
  combine.selection = std::move(taken.selection);
  combine.sort = taken.sort;
  combine.selected_pages.clear();
  combine.page_anchor.reset();
  combine.drag_snapshot.reset();
  ++combine.revision;
  // A page-range field holding the focus would write its old text back.
  if (ImGui::GetCurrentContext()) ImGui::SetWindowFocus(nullptr);
}

void FolvexApp::close_combine_tab() {
  const bool was_active = combine_active();
  const std::uint64_t revision = combine.revision;
  combine = cu::CombineTab{};
  combine.revision = revision + 1;
  combine_files.clear();
  combine_thumbs.reset();
  combine_zoom_anchor = {};
  // What the job was still reading or combining is of no use now.
  if (combine_job) {
    combine_job->drop();
    combine_job->set_staged_bytes(0);
  }
  if (was_active && !views.empty()) active_view = views.size() - 1;
}

std::vector<std::size_t> FolvexApp::combine_selection() const {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < combine_files.size(); ++i)
    if (combine.selection.contains(combine_files[i].id)) positions.push_back(i);
  return positions;
}

}  // namespace folvex_ui
