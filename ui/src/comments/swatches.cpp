// The swatch grid and the fill picker.
#include "folvex/ui/comments/swatches.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::comments {

namespace {

namespace w = folvex_platform::window;

// Draws the colour swatches and the fill picker built on them, and reports what was picked in the
// current frame. Neither changes a style: the current colour only decides what is marked, and the
// caller applies the result. The fill picker puts a "No fill" choice above the same grid.
constexpr float cell = 22, gap = 6, radius = 9, ring_radius = 11;

ImU32 painted(const Rgb& c) {
  const auto byte = [](double v) {
    const double k = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    return static_cast<int>(std::lround(k * 255.0));
  };
  return IM_COL32(byte(c[0]), byte(c[1]), byte(c[2]), 255);
}

}  // namespace

// The negated comparison makes a NaN component count as a mismatch, so a broken colour rings no
// swatch.
bool rings(const std::optional<Rgb>& current, const Rgb& swatch) {
  if (!current) return false;
  for (int k = 0; k < 3; ++k)
    if (!(std::abs((*current)[k] - swatch[k]) < ring_tolerance)) return false;
  return true;
}

std::optional<Rgb> swatch_grid(w::Frame& frame, const std::optional<Rgb>& current) {
  std::optional<Rgb> picked;
  ImGui::PushID("swatches");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, gap));
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    const Swatch& s = swatches[i];
    // Rows hold five swatches: numbers 0, 5 and 10 start a new line.
    if (i % 5 != 0) ImGui::SameLine();
    const std::string name(i18n::t(s.name));
    const auto r = widgets::clickable(frame, "swatch", s.name, name, {cell, cell});
    const ImVec2 centre((r.rect.min.x + r.rect.max.x) / 2, (r.rect.min.y + r.rect.max.y) / 2);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddCircleFilled(centre, radius, painted(s.rgb));
    dl->AddCircle(centre, radius, IM_COL32(0, 0, 0, 40), 0, 1);
    if (rings(current, s.rgb) || r.hovered)
      dl->AddCircle(centre, ring_radius, IM_COL32(20, 115, 230, 255), 0, 1.5f);
    if (r.hovered) ImGui::SetTooltip("%s", name.c_str());
    if (r.clicked) picked = s.rgb;
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
  return picked;
}

FillChoice fill_picker(w::Frame& frame, const std::optional<Rgb>& current) {
  // Stays as constructed when nothing is picked, which fill_control reads as no change.
  FillChoice out;
  ImGui::BeginGroup();
  ImGui::PushID("fill-picker");
  bool none = !current.has_value();
  const std::string label(i18n::t("No fill"));
  // An explicit width keeps the row to its text; with 0, ImGui would stretch it over the available
  // width.
  if (ImGui::Selectable(label.c_str(), none, 0, ImVec2(ImGui::CalcTextSize(label.c_str()).x + 8, 0)))
    out = NoFill{};
  // Must directly follow the Selectable, since it records the last item drawn.
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, label);
  node.actions = w::action_bit(w::AccessAction::Click);
  // A click requested through the accessibility node has the same effect as one with the mouse.
  if (frame.take_access_request(node.id, w::AccessAction::Click)) out = NoFill{};
  if (const auto colour = swatch_grid(frame, current)) out = *colour;
  ImGui::PopID();
  ImGui::EndGroup();
  return out;
}

}  // namespace folvex_ui::comments
