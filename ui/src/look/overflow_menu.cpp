// The overflow of toolbars that a narrow window cannot hold in one row or column.
#include "folvex/ui/look/overflow_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::widgets {

namespace {

float safe_extent(float v) { return std::isfinite(v) && v > 0 ? v : 0; }

constexpr float menu_min_width = 200;  // room for the longest tooltip-style labels

}  // namespace

RowFit fit_row(std::span<const float> extents, float gap, float room, float button) {
  gap = safe_extent(gap);
  room = safe_extent(room);
  button = safe_extent(button);
  // Sums in double: a long row of large values stays exact enough to compare.
  double total = 0;
  for (std::size_t i = 0; i < extents.size(); ++i) total += (i ? gap : 0) + safe_extent(extents[i]);
  if (total <= room) return {extents.size(), false};
  RowFit fit{0, true};
  double used = 0;
  for (std::size_t i = 0; i < extents.size(); ++i) {
    const double next = used + (i ? gap : 0) + safe_extent(extents[i]);
    if (next + gap + button > room) break;
    used = next;
    fit.shown = i + 1;
  }
  return fit;
}

bool overflow_menu(folvex_platform::window::Frame& frame, std::string_view key,
                   std::string_view label, float size, MenuSide side) {
  ImGui::PushID(key.data(), key.data() + key.size());
  const ImGuiID popup = ImGui::GetID("overflow-menu");
  const bool open = ImGui::IsPopupOpen(popup, 0);
  const auto r = icons::button(frame, "ellipsis", open, label, size);
  // A pointer click on the button while the menu is open reaches the toolkit as a click outside
  // the menu, which closes it; a click request while open closes it here.
  if (r.clicked) {
    if (open) ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
    else ImGui::OpenPopupEx(popup);
  }
  ImGui::PopID();  // before the menu's own window begins
  if (side == MenuSide::Below)
    ImGui::SetNextWindowPos({r.rect.max.x, r.rect.max.y + 2}, ImGuiCond_Appearing, {1, 0});
  else
    ImGui::SetNextWindowPos({r.rect.min.x - 4, r.rect.min.y}, ImGuiCond_Appearing, {1, 0});
  ImGui::SetNextWindowSizeConstraints({menu_min_width, 0}, {FLT_MAX, FLT_MAX});
  const bool drawn = ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize |
                                                    ImGuiWindowFlags_NoTitleBar |
                                                    ImGuiWindowFlags_NoSavedSettings);
  if (drawn) theme::paint_window_shadow(theme::ShadowKind::Popup);
  return drawn;
}

void end_overflow_menu() { ImGui::EndPopup(); }

bool overflow_entry(folvex_platform::window::Frame& frame, std::string_view label, bool enabled,
                    bool selected) {
  const std::string text(label);
  if (!folvex_platform::window::widgets::menu_item(frame, text.c_str(), nullptr, selected, enabled) ||
      !enabled)
    return false;
  // A pointer click closes the toolkit's menu by itself, a click request does not.
  ImGui::CloseCurrentPopup();
  return true;
}

}  // namespace folvex_ui::widgets
