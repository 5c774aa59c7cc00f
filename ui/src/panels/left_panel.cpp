// The tools pane's frame of views: the catalogue under "All tools", or one tool's detail; and
// the catalogue's rows.
#include "folvex/ui/panels/left_panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/draw_batches.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "panels/tool_rows.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;

// Draws the tools pane: either the catalogue of tools or the detail of the one whose key is held
// in the app's left panel state. A row click stores a key there, and the pane reads it on the next
// frame to choose its view. Rows share one icon layer and are regrouped by texture once all are
// drawn, so their order in the draw list matters.
constexpr float tool_row_height = 34;
// The 20-unit box starts 7 down and so leaves 7 below it in the 34-high row; it ends at 26, 10
// short of the label.
constexpr float icon_left = 6, icon_top = 7, icon_box = 20, icon_size = 19;
constexpr float label_left = 36;
constexpr float hover_text_inset = 10;
constexpr float view_more_gap = 4;

theme::Color accent_of(const catalog::ToolSection& tool) {
  return theme::Color{tool.colour[0], tool.colour[1], tool.colour[2], 255};
}

// One catalogue row; true when clicked.
bool tool_row(w::Frame& frame, const theme::Tokens& t, const catalog::ToolSection& tool,
              tool_rows::IconLayer& layer) {
  const std::string label(i18n::t(tool.title));
  const auto [r, node] = tool_rows::row(frame, tool.key, label, tool_row_height);
  // A row without space allotted draws nothing and can't be clicked.
  if (!r.allocated) return false;
  const std::string tooltip = tool_tooltip(tool);
  if (node) node->text = tooltip;
  if (r.hovered) tool_rows::row_fill(r, t.hover);
  const float x = r.rect.min.x, y = r.rect.min.y, mid = (r.rect.min.y + r.rect.max.y) / 2;
  layer.icon(frame, {{x + icon_left, y + icon_top}, {x + icon_left + icon_box, y + icon_top + icon_box}},
               tool.icon, accent_of(tool), icon_size);
  // Left edge of whatever stands at the row's right end, empty when nothing does; it limits the
  // label's width. A badge takes precedence over the hover text.
  std::optional<float> right_left;
  if (tool.badge) {
    right_left = tool_rows::pill({std::string(i18n::t(*tool.badge)), accent_of(tool),
                                  theme::Color::white()},
                                 r.rect.max.x, mid);
  } else if (const auto hover = tool_hover_text(tool); hover && r.hovered) {
    const theme::FontId font = theme::medium(10.5f);
    std::string scratch;
    const std::string_view shown = text::displayed(*hover, scratch);
    // With the row ending at 300 and text 40 wide, the text starts at 250.
    const float left = r.rect.max.x - hover_text_inset - text::width(font, shown);
    text::draw(ImGui::GetWindowDrawList(), font, left, mid - font.size / 2, t.text_muted, shown);
    right_left = left;
  }
  // label_right gives a position, so the label's own start is subtracted to get a width.
  widgets::row_text(label, theme::FontId{theme::Family::Proportional, 13.5f}, t.text,
                    x + label_left, mid, label_right(r.rect.max.x, right_left) - x - label_left);
  theme::tooltip_after_delay(tooltip);
  return r.clicked;
}

}  // namespace

void all_tools(w::Frame& frame, LeftPanel& left_panel, bool& tools_expanded, const theme::Tokens& t) {
  // No vertical spacing, so the rows touch; popped before the gap and the link below them.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  // Rows lie one under another: their pills' heavier text goes in one draw call after the rest.
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const int batch = theme::batch_start(dl);
  {
    // Shared by all the rows, and its scope ends before the batch is regrouped.
    tool_rows::IconLayer layer;
    for (const catalog::ToolSection& tool : shown_tools(tools_expanded)) {
      // The loop goes on after a click, so the remaining rows are still drawn this frame.
      if (tool_row(frame, t, tool, layer)) left_panel = LeftPanel::tool(tool.key);
    }
  }
  theme::batch_by_texture(dl, batch);
  ImGui::PopStyleVar();
  ImGui::Dummy(ImVec2(0, view_more_gap));
  const std::string more(i18n::t(tools_expanded ? "View less" : "View more"));
  const theme::FontId font = theme::medium(13);
  std::string scratch;
  const std::string_view shown = text::displayed(more, scratch);
  const float width = text::width(font, shown);
  // The 6 added to the font size leaves 3 above and below the text, which is drawn 3 down.
  const auto r = widgets::clickable(frame, "tools", "view-more", more, {width, font.size + 6});
  if (!r.allocated) return;
  text::draw(ImGui::GetWindowDrawList(), font, r.rect.min.x, r.rect.min.y + 3, t.accent_strong, shown);
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // Flipped after the rows are drawn, so the longer or shorter list shows on the next frame.
  if (r.clicked) tools_expanded = !tools_expanded;
}

void left_panel(FolvexApp& app, w::Frame& frame, w::Rect region, const theme::Tokens& t) {
  // A window of the region's size, so that the views lay out within it and nothing spills
  // past the pane's margins.
  ImGui::SetCursorScreenPos(ImVec2(region.min.x, region.min.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // Sizes are held to at least 1 because ImGui reads zero as the remaining space and a negative
  // size as an offset from the far edge.
  const bool shown = ImGui::BeginChild(
      "tools-pane", ImVec2(std::max(region.width(), 1.0f), std::max(region.height(), 1.0f)), false,
      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
          ImGuiWindowFlags_NoBackground);
  // Popped once the child has taken the padding, so windows nested in it keep their own.
  ImGui::PopStyleVar();
  if (shown) {
    if (app.left_panel.group) {
      // A key the catalogue doesn't know falls back to the full list, which appears on the next
      // frame.
      if (const catalog::ToolSection* tool = catalog::group(*app.left_panel.group))
        tool_detail(app, frame, *tool, t);
      else
        app.left_panel = LeftPanel::all_tools();
    } else {
      const HeaderClicks clicks = panel_header(frame, t, "All tools", false);
      if (clicks.close_clicked) app.panels.left_open = false;
      const float height = std::max(ImGui::GetContentRegionAvail().y, 1.0f);
      ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
      if (w::widgets::begin_scroll_area(frame, "all-tools", {ImGui::GetContentRegionAvail().x, height}))
        all_tools(frame, app.left_panel, app.tools_expanded, t);
      // Called whether or not the area began visible, as is EndChild below.
      w::widgets::end_scroll_area(frame, "all-tools");
      ImGui::PopStyleColor();
    }
  }
  ImGui::EndChild();
}

}  // namespace folvex_ui::panels
