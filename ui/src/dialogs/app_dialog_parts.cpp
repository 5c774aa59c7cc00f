// The heading and the action row of the application's own small dialogs.
#include "dialogs/app_dialog_parts.h"

#include <imgui.h>

#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "dialogs/modal.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs::parts {

namespace w = folvex_platform::window;

// Draws the heading and the button row that small dialogs share; the row notes its presses in the
// outcome and returns the action's click.
void heading(w::Frame& frame, const theme::Tokens& tokens, std::string_view english, float gap) {
  home::draw::label(frame, i18n::t(english), theme::semibold(heading_size), tokens.text);
  home::draw::space(gap);
}

bool action_row(w::Frame& frame, std::string_view action, DialogOutcome& out) {
  const std::string_view cancel = i18n::t("Cancel");
  const std::string_view act = i18n::t(action);
  const float spacing = 8;
  // Measured from the translated texts, so the row ends at the right edge in any language: widths
  // of 70 and 90 with the gap make 168, and an edge at 500 starts it at 332.
  const float row = widgets::pill_width(cancel) + spacing + widgets::pill_width(act);
  ImGui::SetCursorScreenPos(ImVec2(modal::content_right() - row, ImGui::GetCursorScreenPos().y));
  if (widgets::pill_button(frame, cancel, false).clicked) out.close = true;
  ImGui::SameLine(0, spacing);
  const bool acted = widgets::pill_button(frame, act, true).clicked;
  // Both buttons close, so only the return value tells them apart.
  if (acted) out.close = true;
  return acted;
}

}  // namespace folvex_ui::dialogs::parts
