// The Summarize Options dialog: the one layout and the sort order of the comment summary. The
// sort is stored the moment it is picked, so Cancel keeps it; the hub builds the summary after
// the modal when it was confirmed.
#include <imgui.h>

#include <array>

#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "dialogs/app_dialog_parts.h"
#include "dialogs/modal.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

namespace {

constexpr std::array<std::string_view, 4> sort_names = {"Page", "Author", "Date", "Type"};

}  // namespace

void summarize_body(w::Frame& frame, FolvexApp& app, const theme::Tokens& t, DialogOutcome& out) {
  parts::heading(frame, t, "Summarize Options", 8);
  const float right = modal::content_right();
  home::draw::label(frame, i18n::t("Choose a layout:"), theme::body_font, t.text);
  // The only layout: always chosen, a click changes nothing.
  (void)prefs::radio(frame, i18n::t("Comments only"), true, right);
  home::draw::space(6);
  if (app.summary_sort >= sort_names.size()) app.summary_sort = 0;
  prefs::row_label(frame, i18n::t("Sort comments by:"), t);
  const std::string shown(i18n::t(sort_names[app.summary_sort]));
  const float wide = right - ImGui::GetCursorScreenPos().x;
  if (prefs::begin_choice(frame, "Sort comments by", shown, wide)) {
    for (std::size_t i = 0; i < sort_names.size(); ++i)
      if (prefs::choice_entry(frame, i18n::t(sort_names[i]), i == app.summary_sort))
        app.summary_sort = static_cast<std::uint8_t>(i);
    prefs::end_choice();
  }
  home::draw::space(12);
  if (parts::action_row(frame, "Create PDF Comment Summary", out))
    out.confirm.summarize_comments = true;
}

}  // namespace folvex_ui::dialogs
