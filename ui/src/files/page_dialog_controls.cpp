// The Split and Extract dialogs' controls over the toolkit, recorded in the widget tree.
#include "files/page_dialog_controls.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "folvex/platform/window_widgets.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

namespace {

bool clicked_by_request(w::Frame &frame, w::WidgetId id) {
  auto request = frame.take_access_request(id, w::AccessAction::Click);
  return request.has_value();
}

// A step button of a number field, drawn as `sign`, named `name`; held down it repeats.
bool step_button(w::Frame &frame, const char *sign, const std::string &name) {
  const float side = ImGui::GetFrameHeight();
  ImGui::PushButtonRepeat(true);
  bool clicked = ImGui::Button(sign, ImVec2(side, side));
  ImGui::PopButtonRepeat();
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::Button, name);
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  clicked = clicked_by_request(frame, node.id) || clicked;
  node.states.clicked = clicked;
  return clicked;
}

} // namespace

bool radio(w::Frame &frame, std::string_view label, int &choice, int value) {
  const std::string text(label);
  bool clicked = ImGui::RadioButton(text.c_str(), choice == value);
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::CheckBox, label);
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  clicked = clicked_by_request(frame, node.id) || clicked;
  if (clicked)
    choice = value;
  node.states.toggled = choice == value;
  node.states.selected = choice == value;
  node.states.clicked = clicked;
  return clicked;
}

bool count_field(w::Frame &frame, std::string_view label, int &value, int minimum, int maximum,
                 float width) {
  const int before = value;
  const std::string text(label);
  const ImGuiStyle &style = ImGui::GetStyle();
  const float side = ImGui::GetFrameHeight();
  ImGui::PushID(text.c_str());
  ImGui::BeginGroup();
  ImGui::SetNextItemWidth(std::max(1.0f, width - 2 * (side + style.ItemInnerSpacing.x)));
  ImGui::InputInt("##count", &value, 0, 0);
  w::WidgetNode &field = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  field.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  if (auto request = frame.take_access_request(field.id, w::AccessAction::SetValue)) {
    const std::string &given = request->text;
    int parsed = 0;
    const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), parsed);
    if (error == std::errc() && end == given.data() + given.size())
      value = std::clamp(parsed, minimum, maximum);
  }
  // The number as drawn this frame (a step shows from the next), set before the step buttons
  // add nodes that may move this one.
  field.text = std::to_string(value);
  ImGui::SameLine(0, style.ItemInnerSpacing.x);
  if (step_button(frame, "-", "- " + text))
    value = value > minimum ? value - 1 : minimum;
  ImGui::SameLine(0, style.ItemInnerSpacing.x);
  if (step_button(frame, "+", "+ " + text))
    value = value < maximum ? value + 1 : maximum;
  ImGui::SameLine(0, style.ItemInnerSpacing.x);
  ImGui::TextUnformatted(text.c_str());
  ImGui::EndGroup();
  ImGui::PopID();
  value = std::clamp(value, minimum, maximum);
  return value != before;
}

bool unlabelled_text(w::Frame &frame, std::string_view label, std::string &text) {
  const std::string id(label);
  ImGui::PushID(id.c_str());
  bool changed = ImGui::InputText("##text", &text);
  ImGui::PopID();
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue)) {
    text = request->text;
    changed = true;
  }
  node.text = text;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  return changed;
}

} // namespace folvex_ui::dialogs
