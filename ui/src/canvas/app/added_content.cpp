// Added content in the document area's frame.
#include "canvas/app/added_content.h"

#include <imgui.h>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/content_ui/editor.h"

namespace folvex_ui::canvas {

namespace w = folvex_platform::window;
namespace ed = folvex_engine::edits;

// Worked out anew from the tool and the panel at each call, so a tool change made earlier in the
// frame counts at once.
bool content_editing(const FolvexApp& app) {
  return app.page_tool.kind == PageTool::Kind::AddText ||
         (app.left_panel.group && *app.left_panel.group == "edit");
}

content_ui::TextStyle text_format_style(const FolvexApp& app) {
  return content_ui::style_of(app.text_format);
}

// Runs just before page_body, so the page stages see a selection already matched to the document's
// items.
void added_upkeep(FolvexApp& app, DocView& view, const folvex_engine::Document& doc) {
  // An item an edit still waiting in the slot creates cannot be there yet.
  if (view.content.pending && app.queued_edits.contains(view.doc.value)) return;
  content_ui::keep_selection(view.content, doc.added, content_editing(app));
}

void added_after_body(FolvexApp& app, DocView& view, w::Frame& frame,
                      const folvex_engine::Document& doc, bool interactive,
                      std::optional<folvex_engine::Edit>& edit) {
  content_ui::ContentView& content = view.content;
  if (interactive && content.draft) {
    content_ui::EditorCx cx{content, doc.added, doc.info, view.page_xforms, view.doc.debug_text(),
                            app.page_tool.kind == PageTool::Kind::AddText};
    auto out = content_ui::editor(frame, cx);
    // Assigned only when the editor made an edit, so one queued earlier in the frame otherwise
    // survives.
    if (out.edit) edit = std::move(out.edit);
    // With the left panel's group not "edit", this also turns content editing off for the key
    // check below.
    if (out.leave_tool) app.page_tool = PageTool::plain(PageTool::Kind::Select);
  }
  if (!interactive || !content_editing(app) || !content.selected || content.draft) return;
  if (ImGui::GetIO().WantTextInput) return;
  // Consumed rather than just read, because carry_out_body tests the same keys afterwards for
  // selected comments and links.
  if (frame.consume_key(w::Key::Delete) || frame.consume_key(w::Key::Backspace)) {
    // Cleared along with the request, since an index kept past the deletion could name another
    // item.
    const content_ui::ItemRef gone = *std::exchange(content.selected, std::nullopt);
    edit = folvex_engine::Edit(ed::DeleteContent{gone.page, gone.index});
  } else if (frame.consume_key(w::Key::Escape)) {
    content.selected.reset();
  }
}

}  // namespace folvex_ui::canvas
