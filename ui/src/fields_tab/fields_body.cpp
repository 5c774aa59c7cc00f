// The Fields tab's drawing: the empty state, the preparation header with its selection bar,
// the page groups and their rows with icon, name, value, hover text and tab-order arrows.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>

#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/fields_tab/fields_tab.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/right_panel.h"

namespace folvex_ui::fields_tab {

namespace {

namespace w = folvex_platform::window;
namespace ri = folvex_render::inspect;

constexpr float row_height = 30, arrow_size = 22;
constexpr theme::Color field_icon_colour = theme::Color::opaque(0x8E4EE6); // both themes

using theme::packed;

// The names must exist in the icon set; row checks with known_icon and draws "square" for one that
// does not.
std::string_view kind_icon(ri::FieldKind kind) {
  switch (kind) {
  case ri::FieldKind::Text:
    return "text-cursor-input";
  case ri::FieldKind::CheckBox:
    return "check-circle-2";
  case ri::FieldKind::Radio:
    return "circle";
  case ri::FieldKind::PushButton:
    // A button's own shape: the empty square reads as a check box.
    return "rectangle-horizontal";
  case ri::FieldKind::Combo:
    return "chevron-down";
  case ri::FieldKind::List:
    return "list";
  case ri::FieldKind::Signature:
    return "signature";
  case ri::FieldKind::Unknown:
    return "square";
  }
  return "square";
}

bool known_icon(std::string_view name) {
  for (const auto n : icons::names())
    if (n == name)
      return true;
  return false;
}

// One tab-order arrow; true when clicked.
bool arrow(w::Frame &frame, const theme::Tokens &t, std::string_view icon, std::string_view tip,
           const std::string &field, ImVec2 centre) {
  // The caller gives the centre, while ImGui places items by their top left corner.
  ImGui::SetCursorScreenPos(ImVec2(centre.x - arrow_size / 2, centre.y - arrow_size / 2));
  const std::string hover(i18n::t(tip));
  // Named for the tree by the (translated) hover text and the field.
  const std::string label = hover + ": " + field;
  // The ID comes from the icon's name, which tells the two arrows of a row apart; the ID pushed by
  // row tells the rows apart.
  auto pressed =
      quarn_ui::buttons::press_item(frame, ImGui::GetID(icon.data(), icon.data() + icon.size()),
                                    {arrow_size, arrow_size}, w::Role::Button, label);
  if (!pressed.node)
    return false;
  pressed.node->text = hover;
  const auto &r = pressed.response;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  if (r.hovered) {
    dl->AddRectFilled(ImVec2(r.rect.min.x, r.rect.min.y), ImVec2(r.rect.max.x, r.rect.max.y),
                      packed(t.selection), 4);
    theme::tooltip_after_delay(hover);
  }
  icons::paint(frame,
               w::Rect{{r.rect.min.x + 3, r.rect.min.y + 3}, {r.rect.max.x - 3, r.rect.max.y - 3}},
               icon, t.icon, 15);
  return r.clicked;
}

// Draws one field and reports what was done to it in three ways: a double click through result, a
// place to show through ctx.navigation and a move in the tab order through ctx.edit. The selection
// is changed directly in ctx.prepare.
void row(w::Frame &frame, const theme::Tokens &t, const ri::Field &field, const Row &row_info,
         std::size_t index, Context &ctx, std::optional<prepare::Target> &result) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  // A row out of sight still takes its full height, so the scroll range and the places of later
  // rows do not change. It returns before PushID, which keeps the ID stack even.
  if (top.y > clip.Max.y || top.y + row_height < clip.Min.y) {
    ImGui::Dummy(ImVec2(width, row_height));
    return;
  }
  // The index is the field's place in the summary, not in its group, so a row keeps its ID and the
  // press stored under it when the tab order changes.
  ImGui::PushID(static_cast<int>(index));
  // A field without a matching widget on its page has no target: it cannot be selected, though a
  // click may still show its place.
  const bool selected = row_info.target && ctx.prepare.selected(*row_info.target);
  auto pressed = quarn_ui::buttons::press_item(frame, ImGui::GetID("row"), {width, row_height},
                                               w::Role::Button, field.name);
  const auto &r = pressed.response;
  const std::string hover = hover_text(field);
  if (pressed.node) {
    pressed.node->states.selected = selected;
    pressed.node->text = hover;
  }
  // Where the next row begins. The value and the arrows below move the cursor, so it is put back
  // at the end.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec2 bottom_right(top.x + width, top.y + row_height);
  if (selected)
    dl->AddRectFilled(top, bottom_right, packed(t.selection), 6);
  else if (r.hovered)
    dl->AddRectFilled(top, bottom_right, packed(t.hover), 6);
  const std::string_view icon = kind_icon(field.kind);
  icons::paint(frame, w::Rect{{top.x + 8, top.y + 7}, {top.x + 24, top.y + 23}},
               known_icon(icon) ? icon : "square", field_icon_colour, 15);
  const theme::FontId name_font{theme::Family::Proportional, 13};
  const theme::FontId value_font{theme::Family::Proportional, 11.5f};
  float value_w = 0;
  std::string value;
  if (field.value) {
    // Measured after shortening, so a long value takes just the width of its visible part from the
    // name.
    value = shown_value(*field.value);
    value_w = text::width(value_font, value);
  }
  // A field on no page has no place in a tab order to move within, so it gets no arrows.
  const bool arrows = ctx.preparing && field.page.has_value();
  // The name gets what the value and arrows leave. In a row 300 wide with a value of 60 and
  // arrows, its right edge is at 300 - 8 - 68 - 56 = 168, and as it starts at 32 it has 136; it
  // never gets less than 10.
  const float name_right = top.x + width - 8 - (value_w > 0 ? value_w + 8 : 0) - (arrows ? 56 : 0);
  widgets::row_text(field.name, name_font, t.text, top.x + 32, top.y + row_height / 2,
                    std::max(name_right - top.x - 32, 10.0f));
  if (!value.empty()) {
    const float right = top.x + width - 8 - (arrows ? 56 : 0);
    widgets::row_text(value, value_font, t.text_muted, right - value_w, top.y + row_height / 2,
                      value_w + 1);
  }
  if (r.hovered)
    theme::tooltip_after_delay(hover);
  // The modifiers held at the press count: a hand may let them go before the release.
  const ImGuiIO &io = ImGui::GetIO();
  const bool extend_now = io.KeyShift || io.KeyCtrl || io.KeySuper;
  ImGuiStorage *store = ImGui::GetStateStorage();
  // Made under the row's pushed ID, so the stored press belongs to this row.
  const ImGuiID held_mods = ImGui::GetID("mods");
  // So is whether the press was a double click's second: the release comes in a later frame.
  constexpr int held = 1, extending = 2, second = 4;
  // The held bit tells a plain press, stored as 1, from no press at all, which reads as 0. A press
  // with a modifier gives 3, and a double click's second press gives 5.
  if (r.active && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
    store->SetInt(held_mods, held | (extend_now ? extending : 0) |
                                 (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) ? second : 0));
  if (r.clicked) {
    // Read and cleared in one step, so that an old press cannot colour a later click. With nothing
    // stored, the state at this moment decides instead.
    const int at_press = std::exchange(*store->GetIntRef(held_mods, 0), 0);
    const bool extend = at_press != 0 ? (at_press & extending) != 0 : extend_now;
    // A modifier wins over a double click: pressing twice with Shift held extends the selection
    // and opens nothing.
    const bool twice = (at_press != 0 ? (at_press & second) != 0
                                      : ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) &&
                       !extend;
    if (row_info.target) {
      if (twice) {
        // A row that is already selected is left alone, so a double click on one of several
        // selected fields does not reduce the selection to that field.
        if (!selected)
          ctx.prepare.select(*row_info.target, false);
        result = *row_info.target;
      } else {
        ctx.prepare.select(*row_info.target, extend);
      }
    }
    // Independent of the selection: any click on a field with a known page and rectangle asks for
    // it to be shown.
    if (field.page && field.rect)
      ctx.navigation = panels::NavRequest{panels::NavRequest::Kind::ShowRect,
                                          static_cast<std::size_t>(*field.page),
                                          {},
                                          *field.rect};
  }
  if (!value.empty()) {
    // The value as a label of its own (after the row's hover and click were read from the row),
    // so that a screen reader reads what the row shows.
    ImGui::SetCursorScreenPos(ImVec2(top.x + width - 8 - (arrows ? 56 : 0) - value_w, top.y));
    // An empty item over the painted value gives record_last_item something to describe; the text
    // itself was drawn above.
    ImGui::Dummy(ImVec2(value_w + 1, row_height));
    w::widgets::record_last_item(frame, w::Role::Label, value);
  }
  if (arrows) {
    const float cy = top.y + row_height / 2;
    // With centres 44 and 20 from the right edge and a width of 22, the arrows cover 55 to 33 and
    // 31 to 9, inside the space kept free of name and value.
    if (arrow(frame, t, "chevron-up", "Earlier in tab order", field.name,
              ImVec2(top.x + width - 44, cy)))
      ctx.edit = folvex_engine::Edit{folvex_engine::edits::MoveInTabOrder{field.name, true}};
    if (arrow(frame, t, "chevron-down", "Later in tab order", field.name,
              ImVec2(top.x + width - 20, cy)))
      ctx.edit = folvex_engine::Edit{folvex_engine::edits::MoveInTabOrder{field.name, false}};
  }
  // Without this the next row would start from wherever the value or the last arrow left the
  // cursor.
  ImGui::SetCursorScreenPos(after);
  ImGui::PopID();
}

void preparation_header(w::Frame &frame, const theme::Tokens &t, Context &ctx,
                        std::optional<prepare::Target> &result) {
  ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_secondary));
  ImGui::PushTextWrapPos(0);
  w::widgets::label(frame, i18n::t("Tab order: move a field with its arrows."));
  w::widgets::label(frame, i18n::t("Shift- or Ctrl/Command-click to select several fields."));
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  const std::size_t n = ctx.prepare.names().size();
  w::widgets::label(frame, i18n::fmt(i18n::t("{n} selected"), {{"n", std::to_string(n)}}));
  ImGui::SameLine();
  ImGui::BeginDisabled(n == 0);
  // The count is tested again beside the click, so an empty selection never yields a target.
  if (widgets::pill_button(frame, i18n::t("Properties…"), false).clicked && n > 0)
    result = ctx.prepare.primary;
  ImGui::EndDisabled();
}

} // namespace

// Returns the target whose properties are to be opened, from the Properties button or a double
// click on a row, and nothing in other frames. The rows are drawn from the groups kept in
// ctx.memory, while other requests leave through ctx.
std::optional<prepare::Target> fields(w::Frame &frame, const theme::Tokens &t,
                                      const ri::DocInfo &info,
                                      const std::vector<EngineField> &engine, Context &ctx) {
  std::optional<prepare::Target> result;
  if (info.fields.empty()) {
    panels::empty(frame, t, "text-cursor-input", "This document has no form fields.");
    return result;
  }
  Memory &m = ctx.memory;
  // The groups hold indices into info.fields, so they must be rebuilt whenever either list may
  // differ. The data pointers catch a list that was moved or replaced; a change made in place is
  // noticed just through ctx.changes.
  if (!m.made || m.doc != ctx.doc || m.changes != ctx.changes || m.summary != info.fields.data() ||
      m.engine != engine.data()) {
    m.groups = build_order(info.fields, engine);
    m.doc = ctx.doc;
    m.changes = ctx.changes;
    m.summary = info.fields.data();
    m.engine = engine.data();
    m.made = true;
  }
  if (ctx.preparing)
    preparation_header(frame, t, ctx, result);
  const theme::FontId heading = theme::semibold(12.5f);
  // With no vertical spacing, the heights of rows and gaps add up exactly, which the sum for
  // skipped groups relies on.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  // Groups wholly off screen take their height in one step: a form of thousands of fields
  // costs its visible rows only.
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  // Height of the groups passed over since the last one drawn. The cursor has not moved for them
  // yet, so it is added wherever a position is worked out.
  float skipped = 0;
  for (const Group &g : m.groups) {
    // Zero until a heading has been drawn once, so the first group is laid out in full and
    // measured. After that, a heading of 20 with 100 rows gives 4 + 20 + 2 + 3000 = 3026.
    if (m.heading_height > 0) {
      const float height =
          4 + m.heading_height + 2 + row_height * static_cast<float>(g.rows.size());
      const float y = ImGui::GetCursorScreenPos().y + skipped;
      if (y > clip.Max.y || y + height < clip.Min.y) {
        skipped += height;
        continue;
      }
    }
    // The pending height is taken before the group is drawn and set back to zero, so it is not
    // counted twice.
    if (skipped > 0)
      ImGui::Dummy(ImVec2(0, std::exchange(skipped, 0.0f)));
    ImGui::Dummy(ImVec2(0, 4));
    std::string title;
    // A page known to the summary shows its own label; one beyond its list falls back to the index
    // plus one.
    if (!g.page)
      title = i18n::t("Unplaced");
    else if (*g.page < info.pages.size())
      title = i18n::fmt(i18n::t("Page {label}"), {{"label", info.pages[*g.page].label}});
    else
      title = i18n::fmt(i18n::t("Page {label}"), {{"label", std::to_string(*g.page + 1)}});
    ImGui::PushFont(theme::font(heading));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_secondary));
    const float heading_top = ImGui::GetCursorScreenPos().y;
    w::widgets::label(frame, title);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    // Measured anew with each heading drawn, so a change of font size reaches the estimate.
    m.heading_height = ImGui::GetCursorScreenPos().y - heading_top;
    ImGui::Dummy(ImVec2(0, 2));
    for (const Row &r : g.rows)
      row(frame, t, info.fields[r.field], r, r.field, ctx, result);
  }
  // Groups skipped at the end have no later one to take their height; without this the list could
  // not be scrolled down to them.
  if (skipped > 0)
    ImGui::Dummy(ImVec2(0, skipped));
  ImGui::PopStyleVar();
  return result;
}

} // namespace folvex_ui::fields_tab
