// The toolbar's page-size controls: smaller and larger pages, the slider and the percentage that
// resets. They only request a size; the grid applies it after drawing.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/combine/page.h"
#include "folvex/ui/combine_grid/grid.h"
#include "folvex/ui/combine_grid/grid_model.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/text_paint.h"

namespace folvex_ui::combine_grid {

namespace w = folvex_platform::window;

namespace {

constexpr float control_height = 30, percent_width = 44, slider_width = 96;

void zoom_hover(std::string_view text) {
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

}  // namespace

void zoom_controls(Frame& frame, float zoom, std::optional<float>& request, const theme::Tokens& t) {
  const float z = clamp_zoom(zoom);
  ImGui::BeginGroup();
  if (combine_ui::tool(frame, z > min_zoom, "zoom-out", i18n::t("Smaller pages"), "").clicked &&
      z > min_zoom)
    request = zoom_down(z);
  ImGui::SameLine(0, 4);
  float slid = z;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + (control_height - ImGui::GetFrameHeight()) / 2));
  ImGui::SetNextItemWidth(slider_width);
  const bool moved = ImGui::SliderFloat("##page-size", &slid, min_zoom, max_zoom, "");
  w::WidgetNode& slider = w::widgets::record_last_item(frame, w::Role::Slider, i18n::t("Page size"));
  slider.value = w::WidgetValue{std::round(z * 100), min_zoom * 100, max_zoom * 100, 1};
  zoom_hover(i18n::t("Page size"));
  if (moved) request = slid;
  ImGui::SameLine(0, 4);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool reset = ImGui::InvisibleButton("##page-size-reset", ImVec2(percent_width, control_height));
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, i18n::t("Reset page size"));
  node.actions = w::action_bit(w::AccessAction::Click);
  const bool asked = frame.take_access_request(node.id, w::AccessAction::Click).has_value();
  zoom_hover(i18n::t("Reset page size"));
  const std::string percent = fmt::format("{:.0f}%", z * 100);
  const theme::FontId font = theme::medium(12);
  text::draw(ImGui::GetWindowDrawList(), font, p.x + (percent_width - text::width(font, percent)) / 2,
             p.y + (control_height - text::line_height(font)) / 2, t.text_secondary, percent);
  if (reset || asked) request = 1.0f;
  ImGui::SameLine(0, 4);
  if (combine_ui::tool(frame, z < max_zoom, "zoom-in", i18n::t("Larger pages"), "").clicked &&
      z < max_zoom)
    request = zoom_up(z);
  ImGui::EndGroup();
}

}  // namespace folvex_ui::combine_grid
