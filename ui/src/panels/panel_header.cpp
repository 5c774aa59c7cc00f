// The tools pane's title row: back arrow, title and close button.
#include <imgui.h>

#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/left_panel.h"

namespace folvex_ui::panels {

namespace {
namespace w = folvex_platform::window;
// Draws the title row by absolute positions, buttons first and the title in the room left between
// them, then puts the cursor below the row. Clicks are only reported; the caller acts on them.
constexpr float button_size = 26, gap = 6, title_gap = 4;
}  // namespace

HeaderClicks panel_header(w::Frame& frame, const theme::Tokens& t, std::string_view title,
                          bool show_back) {
  HeaderClicks out;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  float x = start.x;
  if (show_back) {
    out.back_clicked =
        icons::button(frame, "chevron-left", false, i18n::t("Back to all tools"), button_size).clicked;
    x += button_size + title_gap;
  }
  // For a start of 10 and a width of 240 this is 224; with the back button the title starts at 40
  // and has 178.
  const float close_x = start.x + width - button_size;
  ImGui::SetCursorScreenPos(ImVec2(close_x, start.y));
  out.close_clicked = icons::button(frame, "x", false, i18n::t("Close panel"), button_size).clicked;
  // The title takes the room between the two buttons, recorded whole, drawn cut when longer.
  const std::string shown(i18n::t(title));
  const theme::FontId font = theme::semibold(15.5f);
  ImGui::SetCursorScreenPos(ImVec2(x, start.y));
  // Reserves the title's item for the node recorded next, at least 1 wide in a narrow pane.
  ImGui::Dummy(ImVec2(std::max(close_x - gap - x, 1.0f), button_size));
  w::widgets::record_last_item(frame, w::Role::Label, shown);
  widgets::row_text(shown, font, t.text, x, start.y + button_size / 2, close_x - gap - x);
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + button_size));
  // ImGui adds its item spacing after the dummy, so it is subtracted to leave just the gap.
  ImGui::Dummy(ImVec2(0, gap - ImGui::GetStyle().ItemSpacing.y));
  return out;
}

}  // namespace folvex_ui::panels
