// Added content, links and the page marks.
#include <algorithm>

#include "actions.h"

namespace folvex_ui::actions {

namespace content_actions {

namespace ed = folvex_engine::edits;

void add_text(FolvexApp& app, Call&) {
  set_tool(app, PageTool::plain(PageTool::Kind::AddText));
  tool_section(app, "edit");
}

void edit_text(FolvexApp& app, Call&) {
  set_tool(app, PageTool::plain(PageTool::Kind::EditText));
  tool_section(app, "edit");
  app.notify_tr("Click text or an image to edit it");
}

void add_image(FolvexApp& app, Call&) { app.add_image_dialog(); }

void link(FolvexApp& app, Call&) {
  set_tool(app, PageTool::plain(PageTool::Kind::Link));
  app.notify_tr("Drag a rectangle to create a link; double-click a link to edit it");
}

void links_from_urls(FolvexApp& app, Call&) { app.links_from_urls(); }

void remove_links(FolvexApp& app, Call&) { edit(app, ed::RemoveAllLinks{}); }

MarksKind marks_kind(std::string_view id) {
  if (id.starts_with("edit.watermark")) return MarksKind::Watermark;
  if (id.starts_with("edit.background")) return MarksKind::Background;
  return MarksKind::HeaderFooter;
}

void marks(FolvexApp& app, Call& call) {
  app.drafts.marks.update = call.id.ends_with(".update");
  app.dialog = Dialog::marks_of(marks_kind(call.id));
}

void remove_marks(FolvexApp& app, Call& call) {
  edit(app, ed::RemovePageMarks{static_cast<std::uint8_t>(marks_kind(call.id))});
}

// The dialog shows the texts of the last header and footer with the Bates number in place:
// on pages that already carry this program's header and footer, that set is what gets updated,
// so the numbers replace it instead of being drawn over it.
void bates(FolvexApp& app, Call&) {
  const auto* record = active_record(app);
  app.drafts.marks.update =
      record && std::ranges::find(record->marks, folvex_edit::MarkKind::HeaderFooter) !=
                    record->marks.end();
  marks_ui::add_bates_placeholder(app.drafts.marks);
  app.dialog = Dialog::marks_of(MarksKind::HeaderFooter);
}

constexpr Row rows[] = {
    {"edit.text", add_text},
    {"edit.edit_text", edit_text},
    {"edit.link", link},
    {"edit.links_from_urls", links_from_urls},
    {"edit.remove_links", remove_links},
    {"edit.image", add_image},
    {"edit.bates", bates},
    {"edit.header_footer", marks},
    {"edit.header_footer.update", marks},
    {"edit.header_footer.remove", remove_marks},
    {"edit.watermark", marks},
    {"edit.watermark.update", marks},
    {"edit.watermark.remove", remove_marks},
    {"edit.background", marks},
    {"edit.background.update", marks},
    {"edit.background.remove", remove_marks},
};

}  // namespace content_actions

std::span<const Row> content_rows() { return content_actions::rows; }

}  // namespace folvex_ui::actions
