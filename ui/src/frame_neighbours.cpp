// The operations of the documents-and-session, Combine and scripting work that the frame calls,
// in the least form that keeps the frame's behaviour true until that work lands.
#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"

namespace folvex_ui {

namespace w = folvex_platform::window;

bool FolvexApp::has_unsaved_work(std::size_t) const {
  // Saving and the save prompt come with the documents-and-session work; until then no view
  // holds work the prompt could save, and closing never waits.
  return false;
}

bool FolvexApp::process_pending_edits() { return true; }

void FolvexApp::autosave_now() { ++autosaves; }

void FolvexApp::shutdown_recovery() {
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (has_unsaved_work(i)) return;
  }
  // Recovery copies are written by the recovery work; there are none to remove yet.
}

void FolvexApp::resolve_close(w::Frame& frame, CloseAnswer answer) {
  if (!pending_close) return;
  const PendingClose close = *std::exchange(pending_close, std::nullopt);
  if (answer == CloseAnswer::Cancel) {
    if (close.kind == PendingClose::Kind::Window) quit_session.reset();
    return;
  }
  if (close.kind == PendingClose::Kind::Tab) {
    if (close.tab < views.size() && !has_unsaved_work(close.tab)) close_tab(close.tab);
    return;
  }
  if (!quit_session) quit_session = open_session();
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (has_unsaved_work(i)) {
      pending_close = close;  // asks again for the next document
      return;
    }
  }
  close_confirmed = true;
  frame.send(w::ViewportCommand::close());
}

bool FolvexApp::apply_edit(folvex_engine::Edit edit) {
  canvas::DocView* view = active();
  if (!view) return false;
  if (auto applied = session.apply(view->doc, std::move(edit)); !applied) {
    notify_error(applied.error().message());
    return false;
  }
  if (const auto* record = session.find(view->doc)) view->document_changed(record->info);
  return true;
}

void FolvexApp::use_files(std::uint8_t purpose,
                          std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files) {
  for (const auto& [name, bytes] : files)
    handed_over.push_back(fmt::format("use_files {} {}", purpose, name));
}

void FolvexApp::use_paths(std::uint8_t purpose, std::vector<std::filesystem::path> paths) {
  for (const auto& path : paths)
    handed_over.push_back(fmt::format("use_paths {} {}", purpose, path.string()));
}

void FolvexApp::add_folder_to_combine(const std::filesystem::path& folder, bool subfolders) {
  handed_over.push_back(
      fmt::format("add_folder_to_combine {} {}", folder.string(), subfolders ? "with" : "without"));
}

void FolvexApp::handle_js(folvex_engine::DocId) {
  // Document scripts leave no requests for the interface until scripting lands.
}

}  // namespace folvex_ui
