// The Document Properties drafts: made from the active document when the dialog shows (again
// when the active tab holds another document), and the edits they hold against it.
#include "folvex/organize/info.h"
#include "folvex/organize/view.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "base/text_util.h"

namespace folvex_ui::dialogs {

namespace {

const folvex_engine::Document* props_record(const FolvexApp& app) {
  if (!app.active_view || *app.active_view >= app.views.size()) return nullptr;
  return app.session.find(app.views[*app.active_view].doc);
}

// The information texts and the initial view as the document holds them; empty without an
// editable document.
InfoDraft read_info(const folvex_engine::Document& record) {
  InfoDraft draft{record.id, {}};
  if (!record.editor) return draft;
  for (std::size_t i = 0; i < info_keys.size(); ++i)
    draft.texts[i] = folvex_organize::info(record.editor->doc, info_keys[i]).value_or("");
  return draft;
}

ViewDraft read_view(const folvex_engine::Document& record) {
  ViewDraft draft{record.id, {}};
  if (record.editor) draft.view = folvex_organize::view::initial_view(record.editor->doc);
  return draft;
}

// Equal views; the percentage counts only for a percentage magnification.
bool same_view(folvex_organize::view::InitialView a, folvex_organize::view::InitialView b) {
  using folvex_organize::view::Magnification;
  if (a.magnification.kind != Magnification::Percent) a.magnification.percent = 0;
  if (b.magnification.kind != Magnification::Percent) b.magnification.percent = 0;
  return a == b;
}

}  // namespace

void prepare_props_drafts(FolvexApp& app) {
  const folvex_engine::Document* record = props_record(app);
  if (!record) return;
  if (app.info_draft && app.info_draft->doc == record->id) return;
  app.info_draft = read_info(*record);
  app.view_draft = read_view(*record);
}

std::optional<std::vector<folvex_engine::Edit>> draft_changes(const FolvexApp& app) {
  if (!app.info_draft) return std::nullopt;
  const folvex_engine::Document* record = app.session.find(app.info_draft->doc);
  if (!record) return std::nullopt;
  std::vector<folvex_engine::Edit> edits;
  const InfoDraft now = read_info(*record);
  for (std::size_t i = 0; i < info_keys.size(); ++i) {
    // Spaces at either end are no change; the engine stores the value trimmed.
    if (text::trim(app.info_draft->texts[i]) != text::trim(now.texts[i]))
      edits.push_back(folvex_engine::edits::SetDocumentInfo{std::string(info_keys[i]),
                                                            app.info_draft->texts[i]});
  }
  if (app.view_draft && app.view_draft->doc == app.info_draft->doc &&
      !same_view(app.view_draft->view, read_view(*record).view))
    edits.push_back(folvex_engine::edits::SetInitialView{app.view_draft->view});
  return edits;
}

}  // namespace folvex_ui::dialogs
