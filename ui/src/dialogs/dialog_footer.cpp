// The footer row six dialogs end with: its buttons decided by the case (and, for the cases
// without buttons of their own, by whether the Properties drafts hold changes), laid out from
// the right so that the first, primary, button stands at the right end.
#include <imgui.h>

#include <array>
#include <string>

#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "dialogs/modal.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

std::optional<std::size_t> button_row(w::Frame& frame, std::span<const RowButton> buttons) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float x = modal::content_right();
  const float y = ImGui::GetCursorScreenPos().y;
  std::optional<std::size_t> pressed;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const std::string label(i18n::t(buttons[i].label));
    x -= widgets::pill_width(label);
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    ImGui::BeginDisabled(!buttons[i].enabled);
    if (widgets::pill_button(frame, label, i == 0).clicked && buttons[i].enabled) pressed = i;
    ImGui::EndDisabled();
    x -= spacing;
  }
  return pressed;
}

namespace {

using Button = RowButton;

// "OK" (primary) and "Cancel": OK sets the confirm flag; either closes.
void ok_cancel(w::Frame& frame, bool& confirmed, DialogOutcome& out) {
  const std::array<Button, 2> buttons{{{"OK"}, {"Cancel"}}};
  const auto pressed = button_row(frame, buttons);
  if (pressed == 0) confirmed = true;
  if (pressed) out.close = true;
}

}  // namespace

bool has_footer(Dialog::Kind kind) {
  using K = Dialog::Kind;
  return kind == K::About || kind == K::Shortcuts || kind == K::Split || kind == K::NumberPages ||
         kind == K::Properties || kind == K::Recovery;
}

void footer(w::Frame& frame, Dialog::Kind kind, bool has_changes, DialogOutcome& out) {
  using K = Dialog::Kind;
  switch (kind) {
    case K::Split: {
      const std::array<Button, 2> buttons{{{"Split", out.split_candidate.has_value()}, {"Cancel"}}};
      const auto pressed = button_row(frame, buttons);
      if (pressed == 0) out.split_chosen = out.split_candidate;
      if (pressed) out.close = true;
      return;
    }
    case K::NumberPages: ok_cancel(frame, out.confirm.number_pages, out); return;
    case K::Recovery: {
      const std::array<Button, 2> buttons{{{"Recover"}, {"Discard"}}};
      const auto pressed = button_row(frame, buttons);
      if (pressed) {
        out.recovery = *pressed == 0 ? RecoveryChoice::Recover : RecoveryChoice::Discard;
        out.close = true;
      }
      return;
    }
    default: break;
  }
  if (has_changes) {
    ok_cancel(frame, out.confirm.properties, out);
  } else {
    const std::array<Button, 1> buttons{{{"Close"}}};
    if (button_row(frame, buttons)) out.close = true;
  }
}

}  // namespace folvex_ui::dialogs
