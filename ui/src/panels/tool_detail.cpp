// One tool's detail in the tools pane: the header with its back arrow, the planned notice, the
// part that depends on the tool, and the item rows; the command chosen in the frame runs last.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/measure_ui/app/measure_app.h"
#include "folvex/ui/look/draw_batches.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/left_panel.h"
#include "folvex/ui/panels/right_panel.h"
#include "panels/tool_options.h"
#include "panels/tool_rows.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;

constexpr float item_row_height = 34;
// The icon box is centred in the row: 8 above it, 18 for the box and 8 below make the row height
// of 34. The box ends 24 from the left, which leaves 10 before the label.
constexpr float item_icon_left = 6, item_icon_top = 8, item_icon_box = 18, item_icon_size = 17;
constexpr float item_label_left = 34;
constexpr float notice_margin = 10, notice_radius = 8, notice_gap = 8;
constexpr float redact_list_reserve = 52, redact_list_least = 80, redact_gap = 8;
constexpr float stamp_hint_gap = 6;

void planned_notice_box(w::Frame &frame, const theme::Tokens &t, const std::string &text) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  // The text is laid out first on a channel above, so that the box can be drawn under it.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(at.x + notice_margin, at.y + notice_margin));
  tool_rows::wrapped(frame, text, {theme::Family::Proportional, 12}, t.text,
                     width - 2 * notice_margin);
  // The last item is still the label drawn by `wrapped`, so its rectangle gives the height the
  // text took once wrapped. Another item submitted before this line would change the measure.
  const float bottom = ImGui::GetItemRectMax().y + notice_margin;
  // Channel 0 comes before channel 1 in the merged list, so the fill lands under text that was
  // drawn earlier.
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(at, ImVec2(at.x + width, bottom), quarn_ui::packed_straight(t.selection),
                    notice_radius);
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(ImVec2(at.x, bottom));
  // ImGui adds ItemSpacing.y after the dummy, so it is taken off here: with a spacing of 4 the
  // dummy is 4 high and the next item starts 8 under the box.
  ImGui::Dummy(ImVec2(width, notice_gap - ImGui::GetStyle().ItemSpacing.y));
}

void item_row(w::Frame &frame, const theme::Tokens &t, const catalog::ToolSection &tool,
              const catalog::ToolItem &item, std::optional<std::string> &chosen,
              tool_rows::IconLayer &layer) {
  const std::string label(i18n::t(item.label));
  const auto [r, node] = tool_rows::row(frame, item.id, label, item_row_height);
  // `row` gives an empty result when the window skips its items; there is then no rectangle to
  // draw in.
  if (!r.allocated)
    return;
  const Readiness readiness = item_readiness(item);
  const std::string tooltip = item_tooltip(item);
  if (node)
    node->text = tooltip;
  // The fill has to come before the label and pill, which share its channel and would be covered
  // by it. The icon is on the channel above.
  if (r.hovered)
    tool_rows::row_fill(r, t.hover);
  const bool ready = readiness == Readiness::Ready;
  const float x = r.rect.min.x, y = r.rect.min.y, mid = (r.rect.min.y + r.rect.max.y) / 2;
  const theme::Color tint =
      ready ? theme::Color{tool.colour[0], tool.colour[1], tool.colour[2], 255} : t.text_muted;
  layer.icon(frame,
             {{x + item_icon_left, y + item_icon_top},
              {x + item_icon_left + item_icon_box, y + item_icon_top + item_icon_box}},
             item.icon, tint, item_icon_size);
  const float pill_left = tool_rows::pill(item_pill(readiness, t), r.rect.max.x, mid);
  // The pill is drawn first because its left edge limits the label. In a row from 0 to 260 with
  // the pill's left edge at 205, the label may reach 205 - 6 = 199, so it gets 199 - 34 = 165.
  widgets::row_text(label, {theme::Family::Proportional, 13}, ready ? t.text : t.text_secondary,
                    x + item_label_left, mid,
                    label_right(r.rect.max.x, pill_left) - x - item_label_left);
  theme::tooltip_after_delay(tooltip);
  // The id is only noted here; `tool_detail` runs it after the drawing is finished.
  if (r.clicked)
    chosen = std::string(item.id);
}

void item_list(w::Frame &frame, const theme::Tokens &t, const catalog::ToolSection &tool,
               std::optional<std::string> &chosen) {
  // Rows lie one under another: their titles' and pills' heavier text goes in one draw call.
  ImDrawList &dl = *ImGui::GetWindowDrawList();
  const int batch = theme::batch_start(dl);
  {
    std::size_t group_index = 0;
    // The layer lives in this inner scope so that its destructor merges the channels before
    // `batch_by_texture` works on the list. Moving that call inside the scope would hand it a list
    // that is still split.
    tool_rows::IconLayer layer;
    for (const catalog::ToolGroup &group : tool.groups) {
      // Row ids are hashed from the item id alone, so the group's index keeps an item listed in
      // two groups from getting the same ImGui id twice.
      ImGui::PushID(static_cast<int>(group_index++));
      widgets::section_title(frame, group.title);
      // Rows follow each other without vertical gaps. This is pushed after the title, which keeps
      // the normal spacing, and popped before the next group.
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
      for (const catalog::ToolItem &item : group.items)
        if (listed_item(tool.key, item))
          item_row(frame, t, tool, item, chosen, layer);
      ImGui::PopStyleVar();
      ImGui::PopID();
    }
  }
  theme::batch_by_texture(dl, batch);
}

// A vertical scroll area of the given height at the cursor, across the available width.
template <typename Body> void scrolled(w::Frame &frame, const char *id, float height, Body &&body) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
  // The height passed in can be zero or less when the pane is short, and ImGui reads such child
  // sizes as relative to the space left; the floor of 1 keeps it a real height.
  if (w::widgets::begin_scroll_area(frame, id,
                                    {ImGui::GetContentRegionAvail().x, std::max(height, 1.0f)}))
    body();
  // The area is ended whether or not it was begun visibly; only the body depends on the result.
  w::widgets::end_scroll_area(frame, id);
  ImGui::PopStyleColor();
}

// The height left under the cursor, so it must be asked for after everything above the list has
// been drawn.
float rest() { return ImGui::GetContentRegionAvail().y; }

} // namespace

void tool_detail(FolvexApp &app, w::Frame &frame, const catalog::ToolSection &tool,
                 const theme::Tokens &t) {
  const HeaderClicks clicks = panel_header(frame, t, tool.title, true);
  // The clicks only change application state. The rest of this frame still draws `tool`, and the
  // new mode shows from a later frame.
  if (clicks.back_clicked) {
    app.left_panel = LeftPanel::all_tools();
    app.panels.mode = Mode::AllTools;
  }
  if (clicks.close_clicked)
    app.panels.left_open = false;
  if (const auto notice = planned_notice(tool))
    planned_notice_box(frame, t, *notice);
  // Stays empty unless a row or block is pressed. A later writer in the same frame replaces an
  // earlier one.
  std::optional<std::string> chosen;
  const std::string_view key = tool.key;
  if (key == "measure") {
    measure_ui::panel(app, frame);
  } else if (key == "stamp") {
    tool_rows::wrapped(frame, i18n::t("Choose a stamp, then click on the page to place it."),
                       theme::body_font, t.text_muted, ImGui::GetContentRegionAvail().x);
    ImGui::Dummy(ImVec2(0, stamp_hint_gap - ImGui::GetStyle().ItemSpacing.y));
    scrolled(frame, "stamps", rest(), [&] { stamp_palette(app, frame, t); });
  } else if (key == "redact") {
    // The list leaves room for the block under it, so that its buttons stay in the pane.
    const float reserve = std::max(
        redact_list_reserve,
        redact_gap + tool_options::redaction_block_height(app, ImGui::GetContentRegionAvail().x));
    // With 400 left and a block 70 high, the reserve is max(52, 8 + 70) = 78 and the list gets
    // 322. With 120 left, 42 would remain, so the list keeps its least height of 80 and the block
    // starts lower.
    scrolled(frame, "items", std::max(rest() - reserve, redact_list_least),
             [&] { item_list(frame, t, tool, chosen); });
    ImGui::Dummy(ImVec2(0, redact_gap - ImGui::GetStyle().ItemSpacing.y));
    tool_options::redaction_block(app, frame, t, chosen);
  } else {
    if (key == "form")
      tool_options::form_preview_switch(app, frame);
    if (key == "edit")
      tool_options::editing_blocks(app, frame, t);
    // The form switch and editing blocks are drawn before `rest` is read, so the list takes what
    // they leave.
    scrolled(frame, "items", rest(), [&] {
      item_list(frame, t, tool, chosen);
      // These entries scroll with the rows and stand in for the signature and initials items that
      // `listed_item` leaves out for this tool.
      if (key == "fill_sign")
        if (auto c = tool_options::sign_yourself(app, frame)) chosen = std::move(*c);
    });
  }
  // By now the scroll areas are closed and the pushed styles and ids popped, so a command that
  // changes the document or the view cannot disturb drawing that is still under way.
  if (chosen)
    app.run_command(*chosen);
}

} // namespace folvex_ui::panels
