// The field properties dialog's frame (title, the kind's tabs, the locked notice, Locked, OK and
// Cancel), the controls its tabs share, and the General and Position tabs.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <string>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/field.h"
#include "folvex/ui/prepare/app/props_dialog.h"
#include "folvex/ui/prepare/props_rules.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"
#include "prepare/app/props_tabs.h"

namespace folvex_ui::prepare {

namespace {

namespace w = folvex_platform::window;

constexpr float dialog_width = 600, name_width = 340, number_width = 130;
// Every tab takes at least this height, the tallest tab's, so that the dialog keeps its size and
// place (and the tab strip stays under the pointer) from tab to tab.
constexpr float tab_area_height = 470;

// A one-line field named by its label; true in the frame it lost the focus to Enter.
bool entered_field(Frame& frame, const char* id, std::string_view label, std::string& text) {
  // The width applies to the next item alone, so it has to be set again before each field.
  ImGui::SetNextItemWidth(name_width);
  panels::labelled_field(frame, id, label, text);
  // IsItemDeactivated asks about the item drawn last, so nothing may be drawn between the field
  // and this test. The Enter check tells a confirmed entry from one left by a click elsewhere.
  return ImGui::IsItemDeactivated() && frame.key_pressed(w::Key::Enter);
}

// Takes the English label and translates it here. Callers choose only the lower bound; the upper
// one is max_coordinate for positions and sizes alike.
void coordinate(Frame& frame, std::string_view label, double& value, double lo) {
  dialogs::number_field(frame, i18n::t(label), value, lo, max_coordinate, "%.2f pt",
                        number_width);
}

}  // namespace

// The padding goes above and below each cell, so half the gap on either side adds up: a row_gap of
// 10 gives 5 under one row and 5 over the next.
bool begin_props_grid(const char* id, float row_gap) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, row_gap / 2));
  if (ImGui::BeginTable(id, 2)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
    return true;
  }
  // Callers skip end_props_grid() when this gives false, so the pushed padding has to be popped
  // here to keep the style stack balanced.
  ImGui::PopStyleVar();
  return false;
}

void end_props_grid() {
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

bool flag_box(Frame& frame, std::uint32_t& flags, std::uint32_t mask, bool inverted,
              std::string_view label) {
  // An inverted box shows the absence of the bits: with the bits clear, false != true gives a
  // ticked box.
  bool ticked = ((flags & mask) != 0) != inverted;
  if (!w::widgets::checkbox(frame, std::string(i18n::t(label)).c_str(), ticked)) return false;
  // By now ticked holds the new state. It equals inverted when a plain box was unticked or an
  // inverted one ticked, and both mean clearing the mask; the other flags stay as they were.
  if (ticked == inverted) flags &= ~mask;
  else flags |= mask;
  return true;
}

// ImGui derives the button's ID from the shown text, so rows that repeat the same text need an ID
// pushed around them by the caller.
bool named_button(Frame& frame, std::string_view shown, const std::string& name) {
  bool clicked = ImGui::SmallButton(std::string(shown).c_str());
  // The node describes the item drawn last, so it must be recorded right after the button.
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, name);
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  // The request is taken before clicked is looked at: the other way round, a pointer click in the
  // same frame would short-circuit and leave the request waiting.
  clicked = frame.take_access_request(node.id, w::AccessAction::Click).has_value() || clicked;
  node.states.clicked = clicked;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", name.c_str());
  return clicked;
}

void props_row(Frame& frame, std::string_view english) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::AlignTextToFramePadding();
  home::draw::label(frame, i18n::t(english), theme::body_font, theme::Tokens::get().text);
  ImGui::TableSetColumnIndex(1);
}

// A current index past the end shows an empty choice with no entry marked. The result is an index
// into entries, and storing the matching value is left to the caller.
std::optional<std::size_t> props_choice(Frame& frame, std::string_view label,
                                        std::span<const std::string_view> entries,
                                        std::size_t current, float width, bool as_is) {
  const auto shown_of = [&](std::string_view e) { return std::string(as_is ? e : i18n::t(e)); };
  const std::string shown = current < entries.size() ? shown_of(entries[current]) : std::string();
  std::optional<std::size_t> chosen;
  if (prefs::begin_choice(frame, label, shown, width)) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (prefs::choice_entry(frame, shown_of(entries[i]), i == current)) chosen = i;
    prefs::end_choice();
  }
  return chosen;
}

void muted(Frame& frame, const theme::Tokens& t, std::string_view english) {
  home::draw::label(frame, i18n::t(english), theme::body_font, t.text_secondary);
}

// submit is only ever raised here, so the caller must start it at false.
void general_tab(Frame& frame, FieldDraft& d, bool& submit) {
  if (begin_props_grid("field-general", 10)) {
    props_row(frame, "Name:");
    if (entered_field(frame, "##name", i18n::t("Name:"), d.name)) submit = true;
    props_row(frame, "Tooltip:");
    // The result is dropped on purpose of the flow: Enter in Tooltip ends the typing but does not
    // press OK.
    entered_field(frame, "##tooltip", i18n::t("Tooltip:"), d.tooltip);
    end_props_grid();
  }
  home::draw::space(12);
  widgets::section_title(frame, "Common Properties");
  w::widgets::checkbox(frame, std::string(i18n::t("Read Only")).c_str(), d.read_only);
  w::widgets::checkbox(frame, std::string(i18n::t("Required")).c_str(), d.required);
}

void position_tab(Frame& frame, FieldDraft& d, const theme::Tokens& t) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 5));
  if (ImGui::BeginTable("field-position", 4, ImGuiTableFlags_SizingFixedFit)) {
    // Draws one row of two labelled numbers that share a lower bound, which is why positions and
    // sizes sit in separate rows.
    const auto pair = [&](std::string_view a, double& va, std::string_view b, double& vb,
                          double lo) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      ImGui::AlignTextToFramePadding();
      home::draw::label(frame, i18n::t(a), theme::body_font, t.text);
      ImGui::TableSetColumnIndex(1);
      coordinate(frame, a, va, lo);
      ImGui::TableSetColumnIndex(2);
      home::draw::label(frame, i18n::t(b), theme::body_font, t.text);
      ImGui::TableSetColumnIndex(3);
      coordinate(frame, b, vb, lo);
    };
    // The corner may lie left of or below the page origin, hence the negative bound, while the
    // sides below may not shrink under min_side.
    pair("Left:", d.left, "Bottom:", d.bottom, -max_coordinate);
    pair("Width:", d.width, "Height:", d.height, min_side);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  home::draw::label(frame, i18n::t("Points from the page's bottom-left corner."), theme::body_font,
                    t.text_muted);
  home::draw::space(8);
  ImGui::AlignTextToFramePadding();
  home::draw::label(frame, i18n::t("Rotation:"), theme::body_font, t.text);
  ImGui::SameLine(0, 12);
  constexpr std::array<std::string_view, 4> turns{"0°", "90°", "180°", "270°"};
  // Maps the angle to an entry and keeps it in range: 270 gives 3, 45 falls to 0, -90 is raised to
  // 0 and 360 is lowered to 3.
  const auto current = static_cast<std::size_t>(std::clamp<std::int64_t>(d.rotation / 90, 0, 3));
  if (const auto c = props_choice(frame, i18n::t("Rotation:"), turns, current, 120, true))
    turn(d, static_cast<std::int64_t>(*c) * 90);
}

// Draws one frame and edits the draft in place; the result only reports the buttons. Both flags
// can be set in one frame, and dialog() looks at cancel first.
PropsResult body(Frame& frame, FieldDraft& d, const theme::Tokens& t) {
  PropsResult out;
  // An item without height that holds the content at the full width even when a tab is narrower.
  ImGui::Dummy(ImVec2(dialog_width, 0));
  home::draw::label(frame, i18n::t(title(d.kind)), theme::semibold(18), t.text);
  home::draw::space(6);
  const auto tabs = tabs_for(d.kind);
  // The remembered tab may not exist for this kind of field, so it is checked before the strip and
  // the switch use it.
  if (std::ranges::find(tabs, d.tab) == tabs.end()) d.tab = FieldTab::General;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (i) ImGui::SameLine(0, 4);
    if (widgets::mode_tab(frame, i18n::t(tab_label(tabs[i])), d.tab == tabs[i]).clicked)
      d.tab = tabs[i];
  }
  ImGui::Separator();
  home::draw::space(6);
  // Both the stored field and the Locked box must say locked. Unticking the box therefore frees
  // the controls at once, before OK, and ticking it on an unlocked field does not freeze the edits
  // in progress.
  const bool held = d.snapshot && d.snapshot->locked && d.locked;
  if (held) muted(frame, t, "This field is locked. Unlock it to change its properties.");
  bool submit = false;
  ImGui::PushID("field-tab");
  const float tab_top = ImGui::GetCursorPosY();
  // Only the tab's controls are disabled; the Locked box is drawn after EndDisabled, or a locked
  // field could not be unlocked.
  ImGui::BeginDisabled(held);
  switch (d.tab) {
    case FieldTab::General: general_tab(frame, d, submit); break;
    case FieldTab::Appearance: appearance_tab(frame, d); break;
    case FieldTab::Position: position_tab(frame, d, t); break;
    case FieldTab::Options: options_tab(frame, d, t); break;
    case FieldTab::Format: format_tab(frame, d, t); break;
    case FieldTab::Validate: validate_tab(frame, d); break;
    case FieldTab::Calculate: calculate_tab(frame, d, t); break;
    case FieldTab::Actions: actions_tab(frame, d, t); break;
  }
  ImGui::EndDisabled();
  ImGui::PopID();
  // Fills up the rest of the tab area. ImGui adds the item spacing after the filler, so it is
  // taken off first: with 300 used and a spacing of 4, the filler is 166 and the next item starts
  // at 470.
  if (const float used = ImGui::GetCursorPosY() - tab_top; used < tab_area_height)
    ImGui::Dummy(ImVec2(0, tab_area_height - used - ImGui::GetStyle().ItemSpacing.y));
  if (d.error) {
    home::draw::space(8);
    home::draw::label(frame, i18n::t(*d.error), theme::body_font, t.text);
  }
  home::draw::space(8);
  w::widgets::checkbox(frame, std::string(i18n::t("Locked")).c_str(), d.locked);
  home::draw::space(6);
  const std::string ok(i18n::t("OK")), cancel(i18n::t("Cancel"));
  // The 8 is the gap passed to SameLine between the two buttons; change both together.
  const float row = widgets::pill_width(cancel) + 8 + widgets::pill_width(ok);
  // Right-aligns the buttons, 180 of them in a width of 600 starting at 420. The max keeps a row
  // wider than the dialog from starting left of the margin.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetContentRegionMax().x - row));
  if (widgets::pill_button(frame, cancel, false).clicked) out.cancel = true;
  ImGui::SameLine(0, 8);
  // Enter in the Name field counts as pressing OK.
  if (widgets::pill_button(frame, ok, true).clicked || submit) out.ok = true;
  return out;
}

}  // namespace folvex_ui::prepare
