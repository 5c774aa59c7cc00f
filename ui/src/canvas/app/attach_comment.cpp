// The attach tool's road from the click to the comment: the file dialog, reading the chosen
// file, and the file-attachment comment made from it.
#include <utility>

#include "folvex/annot/request.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments/drawing.h"

namespace folvex_ui {

void FolvexApp::attach_file_comment(std::size_t page, std::array<double, 2> at) {
  const canvas::DocView* view = active();
  if (!view) return;
  // The answer is taken only while this document is in front and unchanged.
  ask(pickers::request_for(pickers::Use::AttachFile), view->doc,
      ask_one([page, at](FolvexApp& app, std::filesystem::path path) {
        // Regular files only, opened without blocking, within the limit for documents.
        auto bytes = read_regular_file(path, max_open_file_bytes, true);
        if (!bytes) {
          app.notify_fmt("Couldn't read {name}: {e}",
                         {{"name", pickers::display_text(path)}, {"e", bytes.error()}});
          return;
        }
        // An empty name (no ordinary last component) is refused by the comment.
        app.add_attachment_comment(page, at, pickers::chosen_file_name(path), std::move(*bytes));
      }));
}

bool FolvexApp::add_attachment_comment(std::size_t page, std::array<double, 2> at,
                                       std::string name, folvex_cos::bytes::SharedBuffer bytes) {
  namespace cm = comments;
  folvex_annot::shapes::FileAttachment shape;
  shape.at = at;
  shape.file_name = std::move(name);
  shape.data = std::move(bytes);
  auto edit = cm::new_comment(page, comment_prefs, cm::CommentTool::Attach,
                               folvex_annot::Shape{std::move(shape)}, {});
  if (canvas::DocView* view = active()) view->comments.placed_with_tool = true;
  const bool applied = apply_edit(std::move(edit));
  canvas::DocView* view = active();
  const bool placed = view && std::exchange(view->comments.placed_with_tool, false);
  if (applied && placed && !comment_prefs.keep_tool && page_tool.kind == PageTool::Kind::Comment)
    page_tool = PageTool::plain(PageTool::Kind::Select);
  return applied;
}

}  // namespace folvex_ui
