// The comment tools, with each group's remembered tool and the markup of the text selection, and
// the comment data commands.
#include <variant>

#include "folvex/annot/request.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments/drawing.h"
#include "actions.h"

namespace folvex_ui::actions {

namespace comments_actions {

using comments::CommentTool;
namespace ed = folvex_engine::edits;

// With text selected, a markup tool marks it up at once and the selection goes.
void mark_selection(FolvexApp& app, CommentTool tool) {
  // There is a kind only for the markup tools, so `comment_tool` can call this for every tool and
  // the others leave the selection alone.
  const auto kind = comments::markup_kind(tool);
  auto* view = app.active();
  const auto* record = active_record(app);
  if (!kind || !view || !record) return;
  auto quads = view->selection_quads(record->info.pages);
  if (!quads) return;
  // The quads are taken out before the selection is cleared, since they are computed from it. It
  // goes whether or not the edit is then accepted.
  view->selection.reset();
  folvex_annot::Shape marks{folvex_annot::shapes::Markup{*kind, std::move(quads->second)}};
  app.apply_edit(comments::new_comment(quads->first, app.comment_prefs, tool, std::move(marks), {}));
}

// Shared by all rows that pick a tool: the command id alone tells them apart, and an id without a
// tool does nothing.
void comment_tool(FolvexApp& app, Call& call) {
  const auto tool = comments::tool_from_command(call.id);
  if (!tool) return;
  app.comment_prefs.chose(*tool);
  PageTool chosen = PageTool::plain(PageTool::Kind::Comment);
  chosen.comment = *tool;
  set_tool(app, chosen);
  // Opens Comments only when the right side is empty and `comments_closed` is not set, so another
  // open panel is never replaced.
  if (!app.panels.right && !app.panels.comments_closed)
    app.choose_right_panel(RightPanel::Comments);
  mark_selection(app, *tool);
}

void stamp(FolvexApp& app, Call&) { tool_section(app, "stamp"); }

void flatten(FolvexApp& app, Call&) {
  // The notice depends on the edit being accepted; without a document or after a refusal none is
  // shown from here. Form fields are left as they are.
  if (edit(app, ed::Flatten{.comments = true, .fields = false}))
    app.notify_tr("Flattened the comments into the pages");
}

void hide_all(FolvexApp& app, Call&) {
  auto* view = app.active();
  const auto* record = active_record(app);
  if (!view || !record) return;
  // Passes the opposite of the current setting, so the same command hides and shows. The view's
  // content is dropped only when the session answers true.
  if (app.session.set_hide_comments(view->doc, !record->render.hide_comments))
    view->invalidate_content();
}

void summarize(FolvexApp& app, Call&) {
  app.dialog = Dialog::plain(Dialog::Kind::SummarizeComments);
}

// An id routed to `comment_tool` must also be known to `comments::tool_from_command`, or the
// command silently does nothing. The lambdas capture nothing, which is what lets them convert to
// the plain `Run` pointer.
constexpr Row rows[] = {
    {"comment.note", comment_tool},
    {"comment.freetext", comment_tool},
    {"comment.highlight", comment_tool},
    {"comment.underline", comment_tool},
    {"comment.strikeout", comment_tool},
    {"comment.squiggly", comment_tool},
    {"comment.ink", comment_tool},
    {"comment.line", comment_tool},
    {"comment.arrow", comment_tool},
    {"comment.square", comment_tool},
    {"comment.circle", comment_tool},
    {"comment.polygon", comment_tool},
    {"comment.polyline", comment_tool},
    {"comment.cloud", comment_tool},
    {"comment.callout", comment_tool},
    {"comment.caret", comment_tool},
    {"comment.replace", comment_tool},
    {"comment.attach", comment_tool},
    {"comment.eraser", comment_tool},
    {"comment.stamp", stamp},
    {"comment.flatten", flatten},
    {"comment.import", [](FolvexApp& app, Call&) { app.import_data_dialog(); }},
    {"comment.export", [](FolvexApp& app, Call&) { app.export_data_dialog(true, false); }},
    {"comment.hide_all", hide_all},
    {"comment.summarize", summarize},
};

}  // namespace comments_actions

// The span points into the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const Row> comment_rows() { return comments_actions::rows; }

}  // namespace folvex_ui::actions
