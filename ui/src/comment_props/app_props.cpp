// Opening the comment Properties dialog and making a comment's look its tool's default.
#include "folvex/annot/edits.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments/drawing.h"

namespace folvex_ui {

namespace {

// The editable document and the summary of the active view, or null.
const folvex_engine::Document* editable_record(FolvexApp& app) {
  const canvas::DocView* view = app.active();
  if (!view) return nullptr;
  const folvex_engine::Document* record = app.session.find(view->doc);
  return record && record->editor ? record : nullptr;
}

}  // namespace

void FolvexApp::open_comment_props(std::size_t page, std::size_t index) {
  const folvex_engine::Document* record = editable_record(*this);
  if (!record) return;
  auto props = folvex_annot::props(record->editor->doc, page, index);
  if (!props) return;
  props_draft = comment_props::PropsDraft{*props, *props, page, index, 0};
  dialog = Dialog::plain(Dialog::Kind::CommentProps);
}

void FolvexApp::make_comment_default(std::size_t page, std::size_t index) {
  const folvex_engine::Document* record = editable_record(*this);
  if (!record) return;
  const folvex_render::inspect::Annotation* comment = nullptr;
  for (const auto& a : record->info.annotations)
    if (a.page == page && a.index == index && !a.in_reply_to) {
      comment = &a;
      break;
    }
  if (!comment) return;
  const auto tool = comments::tool_for(*comment);
  if (!tool) return;
  const auto props = folvex_annot::props(record->editor->doc, page, index);
  if (!props) return;
  // A tool without a style entry keeps the preferences as they are.
  if (comments::ToolStyle* style = comment_prefs.entry_for(*tool))
    *style = comment_props::style_from(*props, *tool, *style);
  toast = Toast{comment_props::default_notice(*tool, i18n::CURRENT.info().code), 0};
}

namespace comment_props {

bool dialog(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens) {
  const canvas::DocView* view = app.active();
  const folvex_engine::Document* record = view ? app.session.find(view->doc) : nullptr;
  const BodyResult r = body(frame, tokens, app.props_draft, record ? &record->info : nullptr);
  if (r.ok && app.props_draft) {
    const PropsDraft draft = std::move(*app.props_draft);
    app.props_draft.reset();
    if (auto edit = ok_edit(draft)) app.apply_edit(std::move(*edit));
  }
  if (r.cancel) app.props_draft.reset();
  return r.ok || r.cancel;
}

}  // namespace comment_props

}  // namespace folvex_ui
