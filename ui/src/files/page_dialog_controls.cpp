// The dialogs' shared controls over the toolkit (choices, grid rows, button rows and text
// fields), recorded in the widget tree.
#include "files/page_dialog_controls.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

namespace {

bool clicked_by_request(w::Frame &frame, w::WidgetId id) {
  auto request = frame.take_access_request(id, w::AccessAction::Click);
  return request.has_value();
}

} // namespace

bool radio(w::Frame &frame, std::string_view label, int &choice, int value) {
  const std::string text(label);
  bool clicked = ImGui::RadioButton(text.c_str(), choice == value);
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::CheckBox, label);
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  // The request is asked for on the left of `||`, so it is taken from the frame even when the
  // pointer clicked the button too. The other way round, a pointer click would skip the call and
  // leave the request untaken.
  clicked = clicked_by_request(frame, node.id) || clicked;
  if (clicked)
    choice = value;
  // The states are filled in after `choice` may have changed, so the tree shows the new choice in
  // the frame of the click, while the button itself was drawn with the old one.
  node.states.toggled = choice == value;
  node.states.selected = choice == value;
  node.states.clicked = clicked;
  return clicked;
}

void grid_label(w::Frame &frame, const theme::Tokens &tokens, std::string_view english) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::AlignTextToFramePadding();
  // An empty label still starts the row and leaves the first cell blank, which keeps its control
  // lined up with those above.
  if (!english.empty()) home::draw::label(frame, i18n::t(english), theme::body_font, tokens.text);
  ImGui::TableSetColumnIndex(1);
}

bool confirm_row(w::Frame &frame, std::string_view english, bool enabled, bool &close) {
  ImGui::BeginDisabled(!enabled);
  const bool pressed = widgets::pill_button(frame, i18n::t(english), true).clicked && enabled;
  ImGui::EndDisabled();
  ImGui::SameLine();
  // Cancel's button stands before `pressed` in the condition, so it is drawn in the frame where
  // the primary button is pressed as well.
  if (widgets::pill_button(frame, i18n::t("Cancel"), false).clicked || pressed) close = true;
  return pressed;
}

bool unlabelled_text(w::Frame &frame, std::string_view label, std::string &text) {
  const std::string id(label);
  // Every field made here has the same hidden toolkit name, "##text", so the pushed label is what
  // tells two fields of one dialog apart. Labels must therefore differ within a dialog.
  ImGui::PushID(id.c_str());
  bool changed = ImGui::InputText("##text", &text);
  ImGui::PopID();
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  // A requested text replaces what the field holds after it was drawn and counts as a change like
  // typing. The node's text is set below this, so it carries the new value.
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue)) {
    text = request->text;
    changed = true;
  }
  node.text = text;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  return changed;
}

} // namespace folvex_ui::dialogs
