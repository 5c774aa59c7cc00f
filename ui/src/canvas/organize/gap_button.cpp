// The round plus button on a cell boundary of the organiser grid.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/canvas/organize.h"

namespace folvex_ui::canvas {

namespace w = folvex_platform::window;

// Returns true in the frame of the click. The button floats over the grid: it is centred on the
// given point and takes no part in the layout.
bool gap_button(w::Frame& frame, std::uint64_t salt, std::string_view tooltip,
                const theme::Tokens& tokens, Vec2 centre, float line) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  constexpr float side = 22, radius = 9;
  const ImVec2 back = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(centre.x - side / 2, centre.y - side / 2));
  ImGui::PushID("gap");
  const std::string key = std::to_string(salt);
  // The ID comes from "gap" and the salt, so the salt must differ between buttons of one window;
  // the grid passes the page index, and the page count for the end button.
  const ImGuiID id = window->GetID(key.c_str());
  ImGui::PopID();
  // The press is handled before painting, so the hover colours match this frame's pointer.
  const auto pressed = quarn_ui::buttons::press_item(frame, id, {side, side}, w::Role::Button, tooltip);
  // Restored before the early return below, so both paths leave the caller's cursor where it was.
  ImGui::SetCursorScreenPos(back);
  if (!pressed.response.allocated) return false;
  const bool hovered = pressed.response.hovered;
  ImDrawList* dl = window->DrawList;
  const ImVec2 c(centre.x, centre.y);
  const auto col = [](theme::Color colour) { return quarn_ui::packed_straight(colour); };
  ImU32 plus = col(tokens.text_secondary);
  if (hovered) {
    // The bar marking the insertion place is drawn first, so that the circle covers its middle.
    dl->AddLine(ImVec2(c.x, c.y - line / 2), ImVec2(c.x, c.y + line / 2), col(tokens.accent), 3);
    dl->AddCircleFilled(c, radius, col(tokens.accent), 24);
    dl->AddCircle(c, radius, col(tokens.accent), 24, 1);
    plus = IM_COL32_WHITE;
  } else {
    dl->AddCircleFilled(c, radius, col(tokens.surface), 24);
    dl->AddCircle(c, radius, col(tokens.border), 24, 1);
  }
  dl->AddLine(ImVec2(c.x - 4, c.y), ImVec2(c.x + 4, c.y), plus, 1.5f);
  dl->AddLine(ImVec2(c.x, c.y - 4), ImVec2(c.x, c.y + 4), plus, 1.5f);
  if (hovered) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(tooltip.data(), tooltip.data() + tooltip.size());
    ImGui::EndTooltip();
  }
  return pressed.response.clicked;
}

}  // namespace folvex_ui::canvas
