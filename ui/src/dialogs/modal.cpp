// The shared modal window: placement, padding, backdrop, and the topmost modal's close request.
#include "dialogs/modal.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs::modal {

namespace w = folvex_platform::window;

// Meant to be called every frame while the modal is pending: the first call opens the popup, later
// ones find it open.
bool begin(const char* id, float width) {
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Leaves 20 points at each side: 520 asked for in a window 500 wide gives 460. The width never
  // drops below 200.
  const float wide = std::min(width, std::max(display.x - 40, 200.0f));
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // Height 0 lets the window fit its content; the constraints below cap it.
  ImGui::SetNextWindowSize(ImVec2(wide, 0));
  ImGui::SetNextWindowSizeConstraints(ImVec2(wide, 0),
                                      ImVec2(wide, std::max(display.y - 40, 100.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad_x, pad_y));
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 100));
  const bool open = ImGui::BeginPopupModal(
      id, nullptr,
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
  // Popped whether or not the modal began, so the stacks stay balanced and the padding doesn't
  // reach windows begun inside.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  return open;
}

bool asked_to_close(w::Frame& frame) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // More popups open than begun at this point means one is open above this modal, which holds only
  // when called inside the innermost modal.
  const bool inner_now = g.OpenPopupStack.Size > g.BeginPopupStack.Size;
  ImGuiStorage* memory = ImGui::GetStateStorage();
  const ImGuiID had_inner = ImGui::GetID("##inner-popup-last-frame");
  const bool inner = inner_now || memory->GetBool(had_inner);
  memory->SetBool(had_inner, inner_now);
  // Returns before consume_key, so Escape is left for the inner popup.
  if (inner) return false;
  // Child windows count as inside, and so does a press that has just made an item active.
  const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                       !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                               ImGuiHoveredFlags_ChildWindows);
  return frame.consume_key(w::Key::Escape) || outside;
}

void end(bool close) {
  // Must come before EndPopup, as it acts on the popup being built.
  if (close) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

float content_right() { return ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x; }

void icon_heading(w::Frame& frame, std::string_view icon, std::string_view heading, float size,
                  float right, std::string_view hover) {
  const theme::Tokens t = theme::Tokens::get();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the icon's square in the layout, so that SameLine puts the heading beside it.
  ImGui::Dummy(ImVec2(22, 22));
  const std::string_view shown = icons::white_icons().contains(icon) ? icon : icons::fallback_icon;
  icons::paint(frame, {{at.x, at.y}, {at.x + 22, at.y + 22}}, shown, t.accent, 22);
  ImGui::SameLine(0, 8);
  // The heading's first line is centred on the icon; further lines wrap under the first.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + (size >= 17 ? 1 : 2)));
  w::WidgetNode& node = home::draw::label(frame, heading, theme::semibold(size), t.text, right);
  if (hover.empty()) return;
  node.text = std::string(hover);
  // Asks about the last item, so nothing may be drawn between the label and this test.
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(hover.data(), hover.data() + hover.size());
    ImGui::EndTooltip();
  }
}

}  // namespace folvex_ui::dialogs::modal
