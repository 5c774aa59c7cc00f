// The Signatures list's pieces: "Validate all" and "Trusted certificates…", the empty display, a row's header with its
// chevron, status icon and title.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/right_panel.h"
#include "folvex/ui/sign_ui/panel.h"

namespace folvex_ui::sign_ui {

namespace {

namespace w = folvex_platform::window;

using theme::packed;

} // namespace

// Draws the Signatures list's parts and leaves their effects to the caller. The two buttons at the
// top write a request into `action`, which keeps its value when neither is clicked. A row's header
// only reports that its chevron was clicked, and the caller holds the expanded state and passes it
// in again on the next frame.
void header(w::Frame &frame, std::optional<PanelAction> &action) {
  if (widgets::pill_button(frame, i18n::t("Validate all"), false).clicked)
    action = PanelAction{PanelAction::Kind::ValidateAll};
  ImGui::SameLine(0, 8);
  if (widgets::pill_button(frame, i18n::t("Trusted certificates\u2026"), false).clicked)
    action = PanelAction{PanelAction::Kind::ShowTrusted};
}

void empty_display(w::Frame &frame, const theme::Tokens &t) {
  // The panels' empty state without its top space: the list has put its own above.
  const float width = ImGui::GetContentRegionAvail().x;
  // Kept because the Dummy below moves the cursor, while both the icon and the text are centred
  // from this left edge.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float x = at.x + (width - 36) / 2;
  icons::paint(frame, w::Rect{{x, at.y}, {x + 36, at.y + 36}}, "signature", t.text_muted, 36);
  // ImGui adds ItemSpacing.y after an item, so it is taken off here to start the text exactly 44
  // below the top: 36 of icon and 8 of gap. With a spacing of 4 the Dummy is 40 high.
  ImGui::Dummy(ImVec2(width, 44 - ImGui::GetStyle().ItemSpacing.y));
  const std::string text(i18n::t("This document has no signatures."));
  // Capped at the width so that the centring offset can't go negative; a longer text starts at the
  // left edge.
  const float text_w = std::min(ImGui::CalcTextSize(text.c_str()).x, width);
  ImGui::SetCursorScreenPos(ImVec2(at.x + (width - text_w) / 2, ImGui::GetCursorScreenPos().y));
  ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_secondary));
  w::widgets::label(frame, text);
  ImGui::PopStyleColor();
}

bool row_header(w::Frame &frame, std::string_view key, bool expanded, std::string_view icon,
                theme::Color colour, std::string_view title, const theme::Tokens &t) {
  // The rows share the same chevron button, so the key keeps their IDs apart. Passing both ends
  // avoids relying on a terminating null.
  ImGui::PushID(key.data(), key.data() + key.size());
  const bool clicked = icons::button(frame, expanded ? "chevron-down" : "chevron-right", false,
                                     i18n::t(expanded ? "Collapse" : "Expand"), 24)
                           .clicked;
  ImGui::SameLine();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // A 16-high icon in a 24-high row leaves 4 above and 4 below. The Dummy after it reserves the
  // space in the layout.
  icons::paint(frame, w::Rect{{at.x, at.y + 4}, {at.x + 16, at.y + 20}}, icon, colour, 16);
  ImGui::Dummy(ImVec2(16, 24));
  ImGui::SameLine();
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + 4));
  // Position 0 wraps the title at the window's right content edge, so a long one continues below
  // rather than running out of view.
  ImGui::PushTextWrapPos(0);
  ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text));
  w::widgets::label(frame, title);
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
  ImGui::PopID();
  return clicked;
}

} // namespace folvex_ui::sign_ui
