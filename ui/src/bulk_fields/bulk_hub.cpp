// The shared dialog in the hub: OK turns the ticked rows into one undo step over every field
// they change, and a refusal stays in the dialog so that the user can correct the rows.
#include "folvex/engine/edit.h"
#include "folvex/ui/app.h"
#include "folvex/ui/bulk_fields/bulk_fields.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui::bulk_fields {

namespace {

// The edits of a confirmed draft applied, or the text of why not.
std::optional<std::string> confirm(FolvexApp& app, const Draft& d) {
  const canvas::DocView* view = app.active();
  if (!view || !(view->doc == d.doc))
    return "The document changed while you were editing field properties.";
  const folvex_engine::Document* doc = app.session.find_settled(d.doc);
  if (!doc) return "The document is no longer open.";
  auto edits = d.edits(*doc);
  if (!edits) return edits.error();
  if (edits->empty()) return std::nullopt;
  // The application says why an edit failed in its toast; a toast from before is not it.
  app.toast.reset();
  folvex_engine::edits::Batch batch{"Change field properties", std::move(*edits)};
  if (app.apply_edit(folvex_engine::Edit{std::move(batch)})) return std::nullopt;
  return app.toast ? app.toast->text : std::string("The field properties could not be changed.");
}

}  // namespace

bool dialog(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens) {
  if (!app.bulk_draft) return true;
  const BodyResult r = body(frame, *app.bulk_draft, tokens);
  if (r.cancel) {
    app.bulk_draft.reset();
    return true;
  }
  if (!r.ok) return false;
  if (auto refused = confirm(app, *app.bulk_draft)) {
    app.bulk_draft->error = std::move(*refused);
    return false;
  }
  app.bulk_draft.reset();
  return true;
}

}  // namespace folvex_ui::bulk_fields
