// The stamp palette: the standard stamps by section, each row a preview in the stamp's colour;
// a click makes the stamp tool the page tool with that stamp.
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/draw_batches.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/left_panel.h"
#include "folvex/ui/stamps_ui/stamps_ui.h"
#include "panels/panel_memory.h"
#include "panels/stamp_previews.h"
#include "panels/tool_rows.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;

constexpr float stamp_row_height = 38;

}  // namespace

void stamp_palette(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  // Rows lie one under another: their fills, then their previews (one texture), in a draw call
  // each.
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  if (!app.panel_memory) app.panel_memory = std::make_shared<PanelMemory>();
  StampPreviews& previews = app.panel_memory->stamp_previews;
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
      previews.show(app.textures, kind, stamp_box(r.rect), t, chosen || r.hovered);
      if (r.clicked) {
        app.page_tool.kind = PageTool::Kind::Stamp;
        app.page_tool.stamp = kind;
      }
    }
    ImGui::PopStyleVar();
  }
  theme::batch_by_texture(dl, batch);
  stamps_ui::palette_section(app, frame, t);
}

}  // namespace folvex_ui::panels
