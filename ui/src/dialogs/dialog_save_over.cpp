// The question before a save over a file that changed on disk since its tab read it: the
// sentence naming the file and its Save anyway and Cancel row; the hub saves after the modal.
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/editing/editing.h"
#include "folvex/ui/i18n/i18n.h"
#include "dialogs/app_dialog_parts.h"
#include "dialogs/modal.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

std::string save_over_sentence(std::string_view name) {
  return i18n::fmt(i18n::t("\u201c{name}\u201d was changed on disk after this tab read it. Saving "
                           "replaces those changes with this version."),
                   {{"name", std::string(name)}});
}

void save_over_body(w::Frame& frame, FolvexApp& app, const theme::Tokens& t, DialogOutcome& out) {
  if (!app.save_over) {
    out.close = true;
    return;
  }
  parts::heading(frame, t, "Save over a changed file?", 8);
  home::draw::label(frame, save_over_sentence(editing::short_name(app.save_over->path)),
                    theme::body_font, t.text, modal::content_right());
  home::draw::space(12);
  if (parts::action_row(frame, "Save anyway", out)) {
    out.confirm.save_over = true;
  } else if (out.close) {
    app.save_over.reset();
  }
}

}  // namespace folvex_ui::dialogs
