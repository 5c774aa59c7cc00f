// The Accessibility tab: the empty state before a check of this document, else the summary, the
// seven categories with their rules' rows, explanations and findings, and the row menu.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::a11y_ui {

namespace {

namespace w = folvex_platform::window;
using folvex_a11y::Rule;
using folvex_a11y::Status;
using K = A11yAction::Kind;

// These three colours are fixed whatever the theme; a skipped rule takes the theme's muted text
// colour instead, and red also marks a category heading that has failures.
constexpr theme::Color green = theme::Color::opaque(0x2D9D4F);
constexpr theme::Color amber = theme::Color::opaque(0xD98E04);
constexpr theme::Color red = theme::Color::opaque(0xD7373F);
// A row's text starts 24 + 15 + 6 = 45 points in, so a block indented by 46 lines up under it to
// within a point.
constexpr float row_indent = 24, icon_side = 15, block_left = 46, block_right = 4;

template <class T>
void toggle(std::set<T>& set, T value) {
  // `erase` returns how many values it removed, so 0 means the value was absent and has to go in.
  if (!set.erase(value)) set.insert(value);
}

std::pair<std::string_view, theme::Color> status_icon(Status status, const theme::Tokens& t) {
  switch (status) {
    case Status::Passed: return {"circle-check", green};
    case Status::Failed: return {"circle-x", red};
    case Status::Manual: return {"circle-help", amber};
    case Status::Skipped: break;
  }
  // Skipped leaves the switch by `break` and lands here, as would a value outside the enum, so
  // there is an icon for whatever comes in.
  return {"circle-dashed", t.text_muted};
}

// A pressed entry of the toolkit or a click request of the automation channel.
bool taken(w::Frame& frame, bool pressed, w::Role role, std::string_view label) {
  // The node describes the item submitted last, so call this right after the button or selectable
  // it stands for, before another item is added.
  w::WidgetNode& node = w::widgets::record_last_item(frame, role, label);
  node.actions = w::action_bit(w::AccessAction::Click);
  // The request is taken before `pressed` is looked at; the other way round, a mouse press in the
  // same frame would short-circuit and leave the request waiting.
  return frame.take_access_request(node.id).has_value() || pressed;
}

void empty_state(w::Frame& frame, const theme::Tokens& t, A11yAction& action) {
  home::draw::space(24);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  icons::paint(frame, w::Rect{{at.x, at.y}, {at.x + 32, at.y + 32}}, "accessibility",
               t.text_muted, 32);
  // The icon is painted straight into its rectangle; the Dummy reserves the same 32 by 32 in the
  // layout so the text starts below it.
  ImGui::Dummy(ImVec2(32, 32));
  home::draw::space(6);
  ImGui::PushTextWrapPos(0);
  home::draw::label(frame, i18n::t("This document hasn't been checked yet."), theme::body_font,
                    t.text_secondary);
  ImGui::PopTextWrapPos();
  home::draw::space(6);
  if (widgets::pill_button(frame, i18n::t("Check for accessibility"), true).clicked)
    action.kind = K::Options;
}

// Runs for each drawn row in each frame and returns early unless that row's popup is open. Skip,
// Fix and the lower entries are only reported through `action`; Explain alone changes the state
// here.
void row_menu(w::Frame& frame, const theme::Tokens& t, A11yState& state,
              const folvex_a11y::RuleResult& r, std::optional<std::string_view> refusal,
              A11yAction& action) {
  ImGui::SetNextWindowSizeConstraints(ImVec2(170, 0), ImVec2(10000, 10000));
  if (!ImGui::BeginPopup("rule-menu")) return;
  const auto item = [&](std::string_view english, bool enabled) {
    const std::string label(i18n::t(english));
    const bool chosen = w::widgets::menu_item(frame, label.c_str(), nullptr, false, enabled);
    // A request of the automation channel chooses it without the toolkit's closing click.
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
  };
  // Fix is enabled only for a fixable failure with no refusal. The refusal's text appears only
  // where the rule could otherwise be fixed: a failed Title shows a greyed Fix with the reason, a
  // passed Title a greyed Fix alone.
  const bool can_fix = fixable(r.rule, r.status);
  if (item("Fix", can_fix && !refusal)) action = {K::Fix, r.rule, 0};
  if (can_fix && refusal) {
    // The popup sizes itself to its content, so the wrap is set 260 past the cursor; otherwise a
    // long reason would stretch the menu.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 260);
    home::draw::label(frame, i18n::t(*refusal), theme::small_font, t.text_muted);
    ImGui::PopTextWrapPos();
  }
  if (item("Skip Rule", r.status != Status::Skipped)) action = {K::Skip, r.rule, 0};
  if (item("Explain", true)) {
    // `explained` holds one rule at most, so explaining another rule closes the first explanation.
    if (state.explained == r.rule) state.explained.reset();
    else state.explained = r.rule;
  }
  ImGui::Separator();
  if (item("Check Again", true)) action.kind = K::Check;
  if (item("Show Report", true)) action.kind = K::Report;
  if (item("Options\u2026", true)) action.kind = K::Options;
  ImGui::EndPopup();
}

// Text under a row, 46 points in and 4 from the right, 6 below.
void block_start() {
  // Indent comes first because the wrap position is measured from the indented cursor: with 300
  // available in the row, 254 remain and the text wraps after 250. The floor of 10 keeps the wrap
  // to the right of the cursor in a very narrow panel.
  ImGui::Indent(block_left);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() +
                         std::max(ImGui::GetContentRegionAvail().x - block_right, 10.0f));
}
void block_end() {
  ImGui::PopTextWrapPos();
  ImGui::Unindent(block_left);
  home::draw::space(6);
}

// Measures the wrapped text first, since its height sizes the one invisible button that covers the
// row; background, icon and text are then painted over that button by hand. The menu, explanation
// and findings follow as ordinary items below it.
void rule_row(w::Frame& frame, const theme::Tokens& t, A11yState& state,
              const folvex_a11y::RuleResult& r, std::optional<std::string_view> refusal,
              A11yAction& action) {
  // "##rule" and "rule-menu" are the same strings in every row; the rule's number on the ID stack
  // keeps the buttons and popups apart.
  ImGui::PushID(static_cast<int>(r.rule));
  const std::string text =
      i18n::fmt(i18n::t("{rule} - {status}"),
                {{"rule", i18n::t(folvex_a11y::name(r.rule))},
                 {"status", i18n::t(folvex_a11y::display_label(r.status))}});
  const theme::FontId font = theme::FontId{theme::Family::Proportional, 12.5f};
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 40.0f);
  const float text_x = at.x + row_indent + icon_side + 6;
  const float wrap = std::max(at.x + width - text_x, 10.0f);
  // CalcTextSize measures with the current font, so the font drawn below must be pushed here, or
  // the height and line breaks would not match.
  ImGui::PushFont(theme::font(font));
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
  ImGui::PopFont();
  const float height = std::max(size.y, icon_side) + 4;
  const bool pressed = ImGui::InvisibleButton("##rule", ImVec2(width, height),
                                              ImGuiButtonFlags_MouseButtonLeft |
                                                  ImGuiButtonFlags_MouseButtonRight);
  const bool right = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  if (ImGui::IsItemHovered())
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + width, at.y + height),
                                              theme::packed(t.hover), 4);
  const bool clicked = taken(frame, pressed && !right, w::Role::Button, text);
  // The popup's ID depends on the ID stack, so it must be opened at the same depth at which
  // `row_menu` begins it.
  if (right) ImGui::OpenPopup("rule-menu");
  if (clicked && !r.findings.empty()) toggle(state.expanded, r.rule);
  const auto [icon, colour] = status_icon(r.status, t);
  // Centres the icon on the first line: the text height is capped at 18, so a wrapped text 30 high
  // puts the icon at 2 + (18 - 15) / 2 = 3.5 below the row's top, not at its middle.
  const float icon_y = at.y + 2 + (std::min(size.y, 18.0f) - icon_side) / 2;
  icons::paint(frame, w::Rect{{at.x + row_indent, icon_y}, {at.x + row_indent + icon_side, icon_y + icon_side}},
               icon, colour, icon_side);
  ImGui::GetWindowDrawList()->AddText(theme::font(font), font.size, ImVec2(text_x, at.y + 2),
                                      theme::packed(t.text), text.c_str(), nullptr, wrap);
  row_menu(frame, t, state, r, refusal, action);
  if (state.explained == r.rule) {
    block_start();
    home::draw::label(frame, i18n::t(folvex_a11y::help_text(r.rule)), theme::small_font,
                      t.text_secondary);
    block_end();
  }
  // Findings are tested again because `expanded` outlives a check: a rule opened earlier may now
  // have passed, or been skipped and had its findings cleared.
  if (state.expanded.contains(r.rule) && !r.findings.empty()) {
    block_start();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
      const auto& finding = r.findings[i];
      // Two findings may carry the same message, so the index keeps their IDs apart.
      ImGui::PushID(static_cast<int>(i));
      w::WidgetNode& node =
          home::draw::label(frame, finding.message, theme::small_font, t.text_secondary);
      // Only a finding with a page becomes a button, for the mouse and the automation channel
      // alike; the others stay plain text.
      if (finding.page) {
        node.role = w::Role::Button;
        node.actions = w::action_bit(w::AccessAction::Click);
        const bool requested = frame.take_access_request(node.id).has_value();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
          ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
          ImGui::SetTooltip("%s", std::string(i18n::t("Go to the page")).c_str());
        }
        if (requested || ImGui::IsItemClicked(ImGuiMouseButton_Left))
          action = {K::GoTo, r.rule, *finding.page};
      }
      ImGui::PopID();
    }
    ImGui::PopStyleVar();
    block_end();
  }
  ImGui::PopID();
}

void category_rows(w::Frame& frame, const theme::Tokens& t, A11yState& state,
                   const std::vector<folvex_a11y::RuleResult>& results,
                   folvex_a11y::Category category, std::optional<std::string_view> refusal,
                   A11yAction& action) {
  ImGui::PushID(static_cast<int>(category));
  // Read once before the heading is handled, so a click now changes the rows from the next frame
  // on.
  const bool collapsed = state.collapsed.contains(category);
  const std::size_t n = failed_in(results, category);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  bool flip = icons::button(frame, collapsed ? "chevron-right" : "chevron-down", false,
                            i18n::t(collapsed ? "Expand" : "Collapse"), 20)
                  .clicked;
  ImGui::SameLine(0, 4);
  const theme::FontId font = theme::semibold(13);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + (20 - font.size) / 2 - 1));
  const std::string label = category_text(category, n);
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, theme::packed(n > 0 ? red : t.text));
  // The selectable is only as large as its text, so the empty space to the right of the heading
  // does not react.
  const bool pressed = ImGui::Selectable(label.c_str(), false, 0, ImGui::CalcTextSize(label.c_str()));
  ImGui::PopStyleColor();
  ImGui::PopFont();
  // `taken` stands on the left so that it runs even when the arrow was clicked; arrow and label
  // together still flip the category once.
  flip = taken(frame, pressed, w::Role::Button, label) || flip;
  if (flip) toggle(state.collapsed, category);
  // Rows start a fixed 22 below the heading's top, whatever the arrow and label measured. The
  // empty Dummy then submits an item, which ImGui expects after the cursor is moved by hand.
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 22));
  ImGui::Dummy(ImVec2(0, 0));
  if (!collapsed)
    for (const auto& r : results)
      if (folvex_a11y::category(r.rule) == category) rule_row(frame, t, state, r, refusal, action);
  ImGui::PopID();
}

}  // namespace

// Draws the tab and returns what the user asked for; the caller carries it out. There is one
// action per frame, and a later item that sets it overwrites an earlier one. Folding, expanding
// and explaining are kept in `state` instead.
A11yAction panel(w::Frame& frame, const theme::Tokens& t, A11yState& state, std::uint64_t doc,
                 std::optional<std::string_view> fix_refusal) {
  A11yAction action;
  ImGui::PushID("a11y-panel");
  // The results belong to a single document, so with another one in front the tab shows the empty
  // state even though results exist.
  if (!state.results || state.doc != doc) {
    empty_state(frame, t, action);
    ImGui::PopID();
    return action;
  }
  const auto& results = *state.results;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 6));
  home::draw::label(frame, summary_text(failed(results)), theme::body_font, t.text_secondary);
  ImGui::SameLine(0, 10);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y));
  if (widgets::pill_button(frame, i18n::t("Check again"), false).clicked) action.kind = K::Check;
  ImGui::SameLine(0, 6);
  if (widgets::pill_button(frame, i18n::t("Report"), false).clicked) action.kind = K::Report;
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", std::string(i18n::t("Show the accessibility report")).c_str());
  home::draw::space(6);
  // The index is cast to the enum, so the categories must be numbered from 0 without gaps; their
  // order is the order on screen.
  for (std::size_t c = 0; c < folvex_a11y::category_count; ++c)
    category_rows(frame, t, state, results, static_cast<folvex_a11y::Category>(c), fix_refusal,
                  action);
  ImGui::PopID();
  return action;
}

}  // namespace folvex_ui::a11y_ui
