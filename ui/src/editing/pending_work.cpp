// The frame's pending work: the active view's queued edit, then the one request its page
// canvas, organiser or camera bar left for the application.
#include <utility>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/camera_corners.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui {

namespace {

using Kind = canvas::ViewRequest::Kind;

// Leaves the photographed-page tool: the handles and the page under review go.
void end_camera(FolvexApp& app, canvas::DocView& view) {
  view.camera.reset();
  view.camera_review.reset();
  if (app.page_tool.kind == PageTool::Kind::EnhanceCamera)
    app.page_tool = PageTool::plain(PageTool::Kind::Select);
}

// Straightens the page inside the corner handles.
void enhance_camera(FolvexApp& app, canvas::DocView& view) {
  if (!view.camera) return;
  const auto* record = app.session.find(view.doc);
  if (!record || view.camera->page >= record->info.pages.size()) return;
  const std::size_t page = view.camera->page;
  const auto& info = record->info.pages[page];
  std::array<std::array<double, 2>, 4> corners{};
  for (std::size_t i = 0; i < corners.size(); ++i)
    corners[i] = canvas::camera_point(view.camera->handles[i], info.bounds, info.view_width,
                                      info.view_height, info.rotation);
  if (auto done = folvex_engine::enhance_camera_page(app.session, view.doc, page, corners); !done) {
    app.notify_fmt("{label} failed: {e}",
                   {{"label", i18n::action_label("Enhance camera image")},
                    {"e", done.error().message()}});
    return;
  }
  if (const auto* changed = app.session.find(view.doc)) view.document_changed(changed->info);
  view.camera.reset();
  view.camera_review = page;
}

void insert_from_file(FolvexApp& app, canvas::DocView& view, std::optional<std::size_t> at) {
  view.insert_at = at;
  app.pick(pickers::Purpose::InsertPages, pickers::request_for(pickers::Use::InsertPages), true);
}

}  // namespace

bool FolvexApp::process_pending_edits() {
  if (!active_view || *active_view >= views.size()) return true;
  // A refused edit also stops the frame's shortcut commands: the caller sees false.
  const bool applied = apply_queued_edit(*active_view);
  if (!active_view || *active_view >= views.size()) return applied;
  canvas::DocView& view = views[*active_view];
  const auto request = std::exchange(view.pending_request, std::nullopt);
  if (!request) return applied;
  const bool has_document = session.find(view.doc) != nullptr;
  if (!has_document) {
    // Only the two insert requests answer without a document.
    if (request->kind == Kind::InsertFromFile || request->kind == Kind::InsertFromFileAt)
      notify_tr("Open a document first");
    return applied;
  }
  switch (request->kind) {
    case Kind::InsertFromFile: insert_from_file(*this, view, std::nullopt); break;
    case Kind::InsertFromFileAt: insert_from_file(*this, view, request->position); break;
    case Kind::SavePages: save_view(*active_view, false); break;
    // The extract and split dialogs are the commands': they open them, or say why not.
    case Kind::ExtractPages: execute("page.extract"); break;
    case Kind::SplitPages: execute("page.split"); break;
    case Kind::CopyPages: copy_pages(request->flag); break;
    case Kind::PastePages: paste_pages(); break;
    case Kind::EnhanceCamera: enhance_camera(*this, view); break;
    case Kind::EndCamera: end_camera(*this, view); break;
    case Kind::RotateCamera:
      if (view.camera_review) {
        const std::int64_t angle = request->flag ? 90 : -90;
        apply_edit(folvex_engine::edits::RotatePages{{*view.camera_review}, angle});
      }
      break;
    case Kind::CameraCommand:
      end_camera(*this, view);
      execute(request->command);
      break;
  }
  return applied;
}

}  // namespace folvex_ui
