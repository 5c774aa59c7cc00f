// The floating area of the on-page editors.
#include "folvex/ui/look/floating_area.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace folvex_ui::widgets {

namespace {

constexpr ImGuiWindowFlags floating_area_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_AlwaysAutoResize;

}  // namespace

bool begin_floating_area(const char* id, float x, float y) {
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  const bool open = ImGui::Begin(id, nullptr, floating_area_flags);
  // Over the pages and the other floating bars, every frame.
  if (open) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  return open;
}

void end_floating_area() {
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

}  // namespace folvex_ui::widgets
