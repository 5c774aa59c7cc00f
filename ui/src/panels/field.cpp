// The panels' framed text field.
#include "folvex/ui/panels/field.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::panels {

namespace w = folvex_platform::window;

// Draws a bordered text input and keeps its accessibility node in step with the text. True means
// the text changed this frame, by typing or by an assistive tool's SetValue request.
bool labelled_field(w::Frame& frame, const char* id, std::string_view label, std::string& text) {
  // Framed like the dialogs' fields, so that it stands out on the panel's fill.
  const theme::Tokens t = theme::Tokens::get();
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, quarn_ui::packed_straight(t.border));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, quarn_ui::packed_straight(t.field));
  bool changed = ImGui::InputText(id, &text);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  // Takes the last submitted item, so no other item may come between the input and this call.
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue) {
    text = request->text;
    changed = true;
  }
  // Copied after the request is handled, so the node already reports the newly set value.
  node.text = text;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  return changed;
}

}  // namespace folvex_ui::panels
