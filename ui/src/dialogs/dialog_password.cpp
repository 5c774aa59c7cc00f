// The open-password prompt: the protected document's name, a masked field that keeps the
// keyboard focus, the last error, and Open / Cancel. Escape or a click on the backdrop cancels.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

void password_prompt(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  constexpr const char* popup = "Password required##password-prompt";
  constexpr float wide = 400, pad = 20;
  if (!ImGui::IsPopupOpen(popup)) ImGui::OpenPopup(popup);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(wide, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad, 18));
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 100));
  const bool open = ImGui::BeginPopupModal(
      popup, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  if (!open) return;
  PasswordPrompt& prompt = *app.password_prompt;
  const float right = ImGui::GetWindowPos().x + wide - pad;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(22, 22));
  const std::string_view icon = icons::white_icons().contains("lock") ? "lock" : icons::fallback_icon;
  icons::paint(frame, {{at.x, at.y}, {at.x + 22, at.y + 22}}, icon, t.accent, 22);
  ImGui::SameLine(0, 8);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + 1));
  label(frame, i18n::t("Password required"), theme::semibold(17), t.text);
  space(6);
  label(frame,
        i18n::fmt(i18n::t("\u201c{name}\u201d is protected. Enter a password to open it."),
                  {{"name", prompt.name}}),
        theme::body_font, t.text, right);
  space(8);
  ImGui::SetNextItemWidth(wide - 2 * pad);
  ImGui::SetKeyboardFocusHere();
  bool submit = ImGui::InputTextWithHint("##password", std::string(i18n::t("Password")).c_str(), &prompt.password,
                                         ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::PasswordInput, "Password");
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue)
    prompt.password = request->text;
  if (prompt.message) {
    space(4);
    label(frame, i18n::t(*prompt.message), theme::body_font, theme::Color{209, 59, 59, 255}, right);
  }
  space(12);
  // Laid out from the right: Open stands at the right end.
  const float row = widgets::pill_width(i18n::t("Open")) + 8 + widgets::pill_width(i18n::t("Cancel"));
  ImGui::SetCursorScreenPos(ImVec2(right - row, ImGui::GetCursorScreenPos().y));
  const bool cancel = widgets::pill_button(frame, i18n::t("Cancel"), false).clicked;
  ImGui::SameLine(0, 8);
  submit = widgets::pill_button(frame, i18n::t("Open"), true).clicked || submit;
  const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                       !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                               ImGuiHoveredFlags_ChildWindows);
  const bool dismissed = frame.consume_key(w::Key::Escape) || outside;
  if (submit || cancel || dismissed) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  // The typed text is copied out before the prompt is answered, which takes it away.
  if (submit) app.submit_password(std::string(prompt.password));
  else if (cancel || dismissed) app.submit_password(std::nullopt);
}

}  // namespace folvex_ui::dialogs
