// The password prompts: the open-password prompt (the protected document's name, a masked field,
// the last error, and Open / Cancel) and the permissions-password prompt of an open document,
// drawn alike. The field holds the keyboard focus while the prompt is the topmost modal, so that
// keys typed into a dialog above it never land in the hidden field. Escape or a click on the
// backdrop cancels.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "dialogs/modal.h"
#include "dialogs/prompts.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs::prompts {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

namespace {
constexpr theme::Color error_red{209, 59, 59, 255};
}

Answer password_body(w::Frame& frame, const PasswordBody& body, std::string& typed,
                     bool& field_focus_due, bool topmost) {
  const theme::Tokens t = theme::Tokens::get();
  const float right = modal::content_right();
  modal::icon_heading(frame, "lock", i18n::t(body.heading), 17);
  space(6);
  label(frame, body.text, theme::body_font, t.text, right);
  space(8);
  ImGui::SetNextItemWidth(right - ImGui::GetCursorScreenPos().x);
  // The focus goes to the field in the first frame the prompt is on top (a new prompt, or one a
  // dialog above it has left), and back to it whenever nothing else of the prompt is active, so
  // that a button being pressed keeps its press. A new prompt lets go of the last one's field,
  // whose typed text the toolkit would otherwise keep showing.
  if (!topmost) {
    field_focus_due = true;
  } else if (field_focus_due || ImGui::GetActiveID() == 0) {
    if (field_focus_due) ImGui::ClearActiveID();
    ImGui::SetKeyboardFocusHere();
    field_focus_due = false;
  }
  bool submit = ImGui::InputTextWithHint(
      "##password", std::string(i18n::t("Password")).c_str(), &typed,
      ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::PasswordInput, "Password");
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue)
    typed = request->text;
  if (body.message) {
    space(4);
    label(frame, i18n::t(*body.message), theme::body_font, error_red, right);
  }
  space(12);
  // Laid out from the right: the answering button stands at the right end.
  const float row =
      widgets::pill_width(i18n::t(body.button)) + 8 + widgets::pill_width(i18n::t("Cancel"));
  ImGui::SetCursorScreenPos(ImVec2(right - row, ImGui::GetCursorScreenPos().y));
  const bool cancel = widgets::pill_button(frame, i18n::t("Cancel"), false).clicked;
  ImGui::SameLine(0, 8);
  submit = widgets::pill_button(frame, i18n::t(body.button), true).clicked || submit;
  const bool asked = topmost && !submit && !cancel && modal::asked_to_close(frame);
  return submit ? Answer::Submit : (cancel || asked) ? Answer::Cancel : Answer::None;
}

Drawn password(FolvexApp& app, w::Frame& frame, bool topmost) {
  PasswordPrompt& prompt = *app.password_prompt;
  const PasswordBody body{
      "Password required",
      i18n::fmt(i18n::t("\u201c{name}\u201d is protected. Enter a password to open it."),
                {{"name", prompt.name}}),
      prompt.message, "Open"};
  const Answer answer = password_body(frame, body, prompt.password, prompt.field_focus_due, topmost);
  Drawn drawn;
  drawn.close = answer != Answer::None;
  if (answer == Answer::Submit) {
    // The typed text is copied out now: answering takes the prompt away.
    drawn.after = [&app, typed = prompt.password] { app.submit_password(typed); };
  } else if (answer == Answer::Cancel) {
    drawn.after = [&app] { app.submit_password(std::nullopt); };
  }
  return drawn;
}

Drawn owner_password(FolvexApp& app, w::Frame& frame, bool topmost) {
  OwnerPrompt& prompt = *app.owner_prompt;
  const PasswordBody body{
      "Enter the permissions password",
      i18n::fmt(i18n::t("\u201c{name}\u201d was opened without its permissions password, so its "
                        "security settings restrict what can be done with it. Enter the "
                        "permissions password to lift the restrictions."),
                {{"name", prompt.name}}),
      prompt.message, "OK"};
  const Answer answer = password_body(frame, body, prompt.password, prompt.field_focus_due, topmost);
  Drawn drawn;
  // A wrong password keeps the prompt open: the modal closes only when the answer is carried
  // out and has taken the prompt away.
  drawn.close = answer == Answer::Cancel;
  if (answer == Answer::Submit) {
    drawn.after = [&app, typed = prompt.password] { app.submit_permissions_password(typed); };
  } else if (answer == Answer::Cancel) {
    drawn.after = [&app] { app.submit_permissions_password(std::nullopt); };
  }
  return drawn;
}

}  // namespace folvex_ui::dialogs::prompts
