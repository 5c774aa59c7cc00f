// The Compare tab's pieces: the counts by kind, the three buttons and one difference's row.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::compare_ui {

namespace {

namespace w = folvex_platform::window;

constexpr float row_height = 26;

using theme::packed;

} // namespace

void summary(w::Frame &frame, const theme::Tokens &t, const CompareState &state) {
  std::size_t counts[3] = {0, 0, 0};
  for (const auto &c : state.result.changes)
    ++counts[static_cast<std::size_t>(c.kind) % 3];
  const std::string text =
      i18n::fmt(i18n::t("{a} added, {d} deleted, {c} changed"), {{"a", std::to_string(counts[0])},
                                                                 {"d", std::to_string(counts[1])},
                                                                 {"c", std::to_string(counts[2])}});
  ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_secondary));
  w::widgets::label(frame, text);
  ImGui::PopStyleColor();
}

void buttons(w::Frame &frame, std::optional<CompareAction> &action) {
  using Kind = CompareAction::Kind;
  widgets::FlowRow flow(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
  const std::pair<std::string_view, Kind> items[] = {{"Mark as comments", Kind::MarkAsComments},
                                                     {"Report…", Kind::Report},
                                                     {"Clear", Kind::Clear}};
  for (const auto &[label, kind] : items) {
    const std::string shown(i18n::t(label));
    flow.place(widgets::pill_width(shown));
    if (widgets::pill_button(frame, shown, false).clicked)
      action = CompareAction{kind, 0};
  }
}

quarn_ui::buttons::Response row(w::Frame &frame, std::size_t index, std::string_view text,
                                const folvex_compare::Change &change, const theme::Tokens &t,
                                bool selected) {
  (void)change;
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  // Rows off screen take their height only: a long comparison costs little per frame.
  if (top.y > clip.Max.y || top.y + row_height < clip.Min.y) {
    ImGui::Dummy(ImVec2(width, row_height));
    return {};
  }
  auto pressed = quarn_ui::buttons::press_item(
      frame, ImGui::GetCurrentWindow()->GetID(static_cast<int>(index)), {width, row_height},
      w::Role::Button, text);
  if (pressed.node)
    pressed.node->states.selected = selected;
  const auto &r = pressed.response;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  if (selected)
    dl->AddRectFilled(a, b, packed(t.selection), 6);
  else if (r.hovered)
    dl->AddRectFilled(a, b, packed(t.hover), 6);
  widgets::row_text(text, theme::FontId{theme::Family::Proportional, 13}, t.text, a.x + 8,
                    (a.y + b.y) / 2, std::max(width - 16, 10.0f));
  return r;
}

} // namespace folvex_ui::compare_ui
