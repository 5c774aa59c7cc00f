// The field properties dialog in the hub: OK turns the draft into one "Change field properties"
// edit of the document it was read from, keeps a renamed field selected, and keeps the dialog
// and every change on a refusal so that one mistyped value does not cost the rest.
#include "folvex/engine/edit.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/prepare/app/props_dialog.h"

namespace folvex_ui::prepare {

namespace {

// The full name a field has after its partial name became `partial`.
std::string renamed(std::string_view full, std::string_view partial) {
  const std::size_t dot = full.rfind('.');
  return dot == std::string_view::npos ? std::string(partial)
                                       : std::string(full.substr(0, dot + 1)) + std::string(partial);
}

// The selection's entries of the old name carry the new one; the dialog's widget leads.
void keep_selected(PrepareView& selection, const FieldDraft& d, const std::string& now) {
  const auto rename = [&](Target& t) {
    if (t.name == d.full_name) t.name = now;
  };
  if (selection.primary) rename(*selection.primary);
  for (Target& t : selection.further) rename(t);
  selection.make_primary(Target{now, d.widget});
}

// The draft's edit applied, or why not.
std::optional<std::string> confirm(FolvexApp& app, const FieldDraft& d) {
  canvas::DocView* view = app.active();
  if (!app.session.find(d.doc)) return "The document is no longer open.";
  if (!view || !(view->doc == d.doc))
    return "The document changed while you were editing field properties.";
  auto props = d.props();
  if (!props) return std::nullopt;
  const std::string now = props->name ? renamed(d.full_name, *props->name) : d.full_name;
  // The application says why an edit failed in its toast; a toast from before is not it.
  app.toast.reset();
  folvex_engine::edits::ChangeFieldProperties change{
      d.full_name, std::make_shared<const folvex_forms::author::FieldProps>(std::move(*props))};
  if (!app.apply_edit(folvex_engine::Edit{std::move(change)}))
    return app.toast ? app.toast->text : std::string("The field properties could not be changed.");
  if (canvas::DocView* after = app.active(); after && after->doc == d.doc)
    keep_selected(after->prepare, d, now);
  return std::nullopt;
}

}  // namespace

bool dialog(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens) {
  if (!app.field_draft) return true;
  const PropsResult r = body(frame, *app.field_draft, tokens);
  if (r.cancel) return true;
  if (!r.ok) return false;
  FieldDraft draft = std::move(*app.field_draft);
  app.field_draft.reset();
  if (auto refused = confirm(app, draft)) {
    draft.error = std::move(*refused);
    app.field_draft = std::move(draft);
    return false;
  }
  return true;
}

}  // namespace folvex_ui::prepare
