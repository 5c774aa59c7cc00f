// The operations of the documents-and-session, Combine and scripting work that the frame calls,
// in the least form that keeps the frame's behaviour true until that work lands.
#include <fmt/format.h>

#include <utility>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"

namespace folvex_ui {

namespace w = folvex_platform::window;

bool FolvexApp::process_pending_edits() {
  if (!active_view) return true;
  const bool applied = apply_queued_edit(*active_view);
  if (*active_view >= views.size()) return applied;
  canvas::DocView& view = views[*active_view];
  const auto request = std::exchange(view.pending_request, std::nullopt);
  if (!request) return applied;
  using Kind = canvas::PendingRequest::Kind;
  switch (request->kind) {
    case Kind::FinishCamera:
      view.camera.reset();
      view.camera_review.reset();
      if (page_tool.kind == PageTool::Kind::EnhanceCamera) page_tool = PageTool::plain(PageTool::Kind::Select);
      break;
    default:
      // The other requests come with the organiser, the camera bar and the page menus.
      break;
  }
  return applied;
}

void FolvexApp::add_folder_to_combine(const std::filesystem::path& folder, bool subfolders) {
  handed_over.push_back(
      fmt::format("add_folder_to_combine {} {}", folder.string(), subfolders ? "with" : "without"));
}

}  // namespace folvex_ui
