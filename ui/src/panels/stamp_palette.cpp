// The stamp palette: the standard stamps by section, each row a preview in the stamp's colour;
// a click makes the stamp tool the page tool with that stamp.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/draw_batches.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/left_panel.h"
#include "panels/tool_rows.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;

constexpr float stamp_row_height = 38;
constexpr float box_radius = 5, outline_width = 1.5f;
constexpr float arrow_point = 0.45f;  // of the box's height: where the arrow's head ends
constexpr float label_padding = 4;    // kept free at each end of a cut label
constexpr float dynamic_lift = 4, byline_above_bottom = 6;
constexpr float tint_strength = 0.1f;

using theme::packed;

// The label centred on `centre_x` within `room` points, cut with "…" when longer.
void centred(const std::string& label, theme::FontId font, theme::Color color, float centre_x,
             float middle_y, float room) {
  const std::string shown = widgets::fitted_text(label, font, room - 2 * label_padding);
  const float tw = text::width(font, shown);
  text::draw(ImGui::GetWindowDrawList(), font, centre_x - tw / 2, middle_y - font.size / 2, color,
             shown);
}

void preview(const StampLook& look, StampGroup group, w::Rect box) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const theme::Color colour{look.colour[0], look.colour[1], look.colour[2], 255};
  const float h = box.height(), mid = (box.min.y + box.max.y) / 2;
  const std::string label(look.label);
  const theme::FontId font = theme::semibold(11);
  if (group == StampGroup::SignHere) {
    const float head = box.min.x + arrow_point * h;
    const ImVec2 points[] = {{box.min.x, mid}, {head, box.min.y}, {box.max.x, box.min.y},
                             {box.max.x, box.max.y}, {head, box.max.y}};
    dl->AddConvexPolyFilled(points, 5, packed(colour));
    // Centred on the arrow's body, right of its head.
    centred(label, font, theme::Color::white(), (head + box.max.x) / 2, mid, box.max.x - head);
    return;
  }
  const ImVec2 a(box.min.x, box.min.y), b(box.max.x, box.max.y);
  dl->AddRectFilled(a, b, packed(quarn_ui::scaled(colour, tint_strength)), box_radius);
  const float half = outline_width / 2;
  dl->AddRect(ImVec2(a.x + half, a.y + half), ImVec2(b.x - half, b.y - half), packed(colour),
              box_radius, 0, outline_width);
  const float centre_x = (box.min.x + box.max.x) / 2;
  if (group == StampGroup::Dynamic) {
    centred(label, font, colour, centre_x, mid - dynamic_lift, box.width());
    centred("By name at time, date", {theme::Family::Proportional, 7.5f}, colour, centre_x,
            box.max.y - byline_above_bottom, box.width());
    return;
  }
  centred(label, font, colour, centre_x, mid, box.width());
}

}  // namespace

void stamp_palette(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  // Rows lie one under another: their fills, then their heavier labels, in a draw call each.
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const int batch = theme::batch_start(dl);
  for (const StampSection& section : stamp_sections()) {
    widgets::section_title(frame, section.title);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    for (const StandardStamp kind : section.stamps) {
      const StampLook& look = stamp_look(kind);
      const auto [r, node] = tool_rows::row(frame, stamp_name(kind), look.label, stamp_row_height);
      if (!r.allocated) continue;
      const bool chosen = app.page_tool.kind == PageTool::Kind::Stamp && app.page_tool.stamp == kind;
      if (node) node->states.selected = chosen;
      if (chosen) tool_rows::row_fill(r, t.selection);
      else if (r.hovered) tool_rows::row_fill(r, t.hover);
      preview(look, section.group, stamp_box(r.rect));
      if (r.clicked) {
        app.page_tool.kind = PageTool::Kind::Stamp;
        app.page_tool.stamp = kind;
      }
    }
    ImGui::PopStyleVar();
  }
  theme::batch_by_texture(dl, batch);
  // The user's own stamps come with the custom stamp tools.
  widgets::section_title(frame, "Custom");
  tool_rows::wrapped(frame, i18n::t("Custom stamps aren't available in this version."),
                     theme::body_font, t.text_secondary, ImGui::GetContentRegionAvail().x);
}

}  // namespace folvex_ui::panels
