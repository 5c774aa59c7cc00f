// The floating editors' area and field look.
#include "folvex/ui/look/floating_field.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "folvex/quarn-ui/color.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::widgets {

namespace {

// Floats over the page at its anchor, as large as its parts need, never taking the focus.
constexpr ImGuiWindowFlags floating_area_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_AlwaysAutoResize;

}  // namespace

// Call end_floating_area whatever this returns: ImGui wants an End for each Begin, and the three
// style variables and one colour pushed here stay on its stacks until then.
bool begin_floating_area(const char* id, float x, float y) {
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // ImGui's default minimum window size would otherwise keep a small area larger than its
  // contents.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  const bool open = ImGui::Begin(id, nullptr, floating_area_flags);
  // Raises the window in the drawing order only; the focus stays where it is.
  if (open) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  return open;
}

void end_floating_area() {
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

// The fill, white at 235/255 or about 92% opacity, does not follow the theme; the border does,
// through its accent. Each call needs one pop_paper_field, whose counts must match the four
// colours and two variables pushed here.
void push_paper_field(std::uint32_t text_rgba) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 1));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 255, 255, 235));
  ImGui::PushStyleColor(ImGuiCol_Text, text_rgba);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, IM_COL32(120, 120, 120, 255));
  ImGui::PushStyleColor(ImGuiCol_Border, quarn_ui::packed_straight(theme::Tokens::get().accent));
}

void pop_paper_field() {
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(2);
}

}  // namespace folvex_ui::widgets
