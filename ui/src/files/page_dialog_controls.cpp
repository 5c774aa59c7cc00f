// The Split and Extract dialogs' controls over the toolkit, recorded in the widget tree.
#include "files/page_dialog_controls.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

bool number_field(w::Frame &frame, std::string_view label, double &value, double minimum,
                  double maximum, float speed, const char *format, float width) {
  const double before = value;
  const std::string id = "##" + std::string(label);
  ImGui::SetNextItemWidth(width);
  ImGui::DragScalar(id.c_str(), ImGuiDataType_Double, &value, speed, &minimum, &maximum, format,
                    ImGuiSliderFlags_AlwaysClamp);
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue)) {
    char *end = nullptr;
    const double parsed = std::strtod(request->text.c_str(), &end);
    if (end && *end == '\0' && end != request->text.c_str() && std::isfinite(parsed))
      value = parsed;
  }
  value = std::clamp(value, minimum, maximum);
  char shown[64];
  std::snprintf(shown, sizeof shown, format, value);
  node.text = shown;
  return value != before;
}

bool whole_field(w::Frame &frame, std::string_view label, std::size_t &value, std::size_t minimum,
                 std::size_t maximum, float width) {
  double number = static_cast<double>(value);
  const bool changed = number_field(frame, label, number, static_cast<double>(minimum),
                                    static_cast<double>(maximum), 0.2f, "%.0f", width);
  value = static_cast<std::size_t>(std::llround(number));
  return changed;
}

void grid_label(w::Frame &frame, const theme::Tokens &tokens, std::string_view english) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::AlignTextToFramePadding();
  if (!english.empty()) home::draw::label(frame, i18n::t(english), theme::body_font, tokens.text);
  ImGui::TableSetColumnIndex(1);
}

bool confirm_row(w::Frame &frame, std::string_view english, bool enabled, bool &close) {
  ImGui::BeginDisabled(!enabled);
  const bool pressed = widgets::pill_button(frame, i18n::t(english), true).clicked && enabled;
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (widgets::pill_button(frame, i18n::t("Cancel"), false).clicked || pressed) close = true;
  return pressed;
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
