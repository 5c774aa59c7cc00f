// The small controls of the page marks body, each recorded in the widget tree under its label.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "marks_ui/marks_parts.h"

namespace folvex_ui::marks_ui::parts {

namespace w = folvex_platform::window;

// Wraps toolkit controls so that each edits a value of the draft in place and leaves a node in the
// widget tree with its translated name. Control ids are built from the English label, so they stay
// the same when the language changes, and two controls with one label need different id scopes.
// Each node is recorded directly after its control, because record_last_item works on the item
// drawn last.
constexpr float slider_width = 200;

void row_label(w::Frame& frame, std::string_view english) {
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t(english));
  ImGui::SameLine();
}

void percent_slider(w::Frame& frame, std::string_view english, double& fraction, float low,
                    float high) {
  float percent = static_cast<float>(std::round(fraction * 100));
  const std::string id = "##" + std::string(english);
  ImGui::SetNextItemWidth(slider_width);
  const bool moved = ImGui::SliderFloat(id.c_str(), &percent, low, high, "%.0f%%");
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Slider, i18n::t(english));
  node.orientation = w::Orientation::Horizontal;
  node.value = w::WidgetValue{percent, low, high, 1};
  // Written only when the slider moved, so a stored 0.333 shows as 33% yet stays 0.333 until
  // touched. The clamp matters because a value typed into the slider can lie outside its range.
  if (moved) fraction = std::clamp(std::round(percent), low, high) / 100.0;
}

void colour_button(w::Frame& frame, std::string_view english, std::array<double, 3>& colour) {
  float rgb[3] = {static_cast<float>(colour[0]), static_cast<float>(colour[1]),
                  static_cast<float>(colour[2])};
  const std::string id = "##" + std::string(english);
  // The picker works on a float copy, and the doubles are replaced only on a change, so drawing
  // alone never rounds the stored colour.
  if (ImGui::ColorEdit3(id.c_str(), rgb, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel))
    colour = {std::clamp(rgb[0], 0.0f, 1.0f), std::clamp(rgb[1], 0.0f, 1.0f),
              std::clamp(rgb[2], 0.0f, 1.0f)};
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, i18n::t(english));
  node.actions = w::action_bit(w::AccessAction::Click);
}

bool text_box(w::Frame& frame, std::string_view english, std::string& text, float width,
              float height, std::string_view hint) {
  const std::string id = "##" + std::string(english);
  // Taken before the field is drawn, since drawing it moves the cursor and the hint needs the
  // field's top left corner.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::InputTextMultiline(id.c_str(), &text, ImVec2(width, height));
  // header_footer_section uses this answer to remember which box receives the next token.
  const bool focused = ImGui::IsItemActive() || ImGui::IsItemFocused();
  // The toolkit's multi-line field has no hint of its own: drawn over the empty field.
  if (text.empty() && !hint.empty() && !ImGui::IsItemActive()) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::GetWindowDrawList()->AddText(
        ImVec2(at.x + style.FramePadding.x, at.y + style.FramePadding.y),
        ImGui::GetColorU32(ImGuiCol_TextDisabled), hint.data(), hint.data() + hint.size());
  }
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, i18n::t(english));
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  // A value set through the tree replaces the text before node.text is filled, so the node already
  // reports the new text in this frame.
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue))
    text = request->text;
  node.text = text;
  return focused;
}

}  // namespace folvex_ui::marks_ui::parts
