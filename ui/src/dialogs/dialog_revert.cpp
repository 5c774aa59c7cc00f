// The Revert dialog: the sentence naming the active document and its Revert and Cancel row;
// the hub reloads the document after the modal when Revert was pressed.
#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "dialogs/app_dialog_parts.h"
#include "dialogs/modal.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

std::string revert_sentence(std::string_view name) {
  return i18n::fmt(i18n::t("Revert to the previously saved version of \u201c{name}\u201d? Changes "
                           "since then can't be undone afterwards."),
                   {{"name", std::string(name)}});
}

void revert_body(w::Frame& frame, const FolvexApp& app, const theme::Tokens& t,
                 DialogOutcome& out) {
  parts::heading(frame, t, "Revert", 8);
  std::string name;
  if (app.active_view && *app.active_view < app.views.size())
    if (const auto* record = app.session.find(app.views[*app.active_view].doc))
      name = record->name;
  home::draw::label(frame, revert_sentence(name), theme::body_font, t.text, modal::content_right());
  home::draw::space(12);
  if (parts::action_row(frame, "Revert", out)) out.confirm.revert = true;
}

}  // namespace folvex_ui::dialogs
