// Drawing the date picker: the month header with its two buttons, the weekday row and the days.
#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "folvex/forms/af_values.h"
#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/forms_ui/calendar.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::forms_ui {

namespace {

namespace w = folvex_platform::window;

// Shows the date picker popup and returns the clicked day as text in the field's date picture. The
// month shown comes from focus.calendar_month, else from the date in the field, else from today.
// The header arrows step it, and it is written back to focus at the end together with the popup's
// rectangle, which carries the state from frame to frame. Buttons answer accessibility click
// requests as well as the mouse.
constexpr float day_side = 28;  // a day cell, large enough to hit
constexpr float column_gap = 4, row_gap = 2;

ImU32 calendar_colour(theme::Color c) { return quarn_ui::packed_straight(c); }

// Gives none for text that does not parse or a month outside 1 to 12, so the caller can fall back
// to today.
std::optional<YearMonth> month_of_text(std::string_view text, std::string_view picture) {
  const auto d = folvex_forms::af::parse_date(text, picture);
  if (!d || d->month < 1 || d->month > 12) return std::nullopt;
  return YearMonth{d->year, d->month};
}

// A small button of the header, with its hover text.
bool header_button(w::Frame& frame, const char* label, std::string_view tip) {
  bool clicked = ImGui::SmallButton(label);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, tip);
  node.actions = w::action_bit(w::AccessAction::Click);
  // The request is looked up by the id of the node just recorded, so recording has to come first.
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::Click)
    clicked = true;
  // The "%s" keeps a percent sign in a translation from being read as a format, and the copy
  // supplies the terminating null that a string_view may lack.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(tip).c_str());
  return clicked;
}

// Some languages inflect a month's name inside a full date, so the title and the day's hover text
// look it up in different ways.
std::string translated_month(std::uint32_t month, bool in_date) {
  const std::string_view name = month_name(month);
  return std::string(in_date ? i18n::tr_ctx("calendar date", name) : i18n::t(name));
}

}  // namespace

std::optional<std::string> calendar(w::Frame& frame, Focus& focus, std::string_view id,
                                    std::string_view picture, CalendarDay today,
                                    const ScreenRect& widget, const ScreenRect& room) {
  // calendar_month is set at the end of every call, so after the first frame the text in the field
  // no longer moves the month until that value is cleared.
  YearMonth shown = focus.calendar_month.value_or(
      month_of_text(focus.text, picture).value_or(YearMonth{today.year, today.month}));
  const auto field_date = folvex_forms::af::parse_date(focus.text, picture);
  const theme::Tokens tokens = theme::Tokens::get();
  const std::string area = fmt::format("##date-picker-{}", id);
  // Its size is last frame's (the first frame measures it unseen).
  const ImGuiWindow* last = ImGui::FindWindowByName(area.c_str());
  const ImVec2 size = last ? last->SizeFull : ImVec2(0, 0);
  const PopupAt at = popup_at(widget, size.x, size.y, room, 2);
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, calendar_colour(tokens.raised));
  ImGui::PushStyleColor(ImGuiCol_Border, calendar_colour(tokens.border));
  std::optional<std::string> chosen;
  ScreenRect rect;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin(area.c_str(), nullptr, flags)) {
    // The window does not take focus when it appears, so it is put in front here on every frame.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    theme::paint_window_shadow(theme::ShadowKind::Popup);
    // 7 * 28 + 6 * 4 = 220, the full width of the day grid; the header is aligned to it.
    const float grid_width = 7 * day_side + 6 * column_gap;
    // The arrows are drawn by the toolkit's buttons, whose labels the atlas does not read.
    theme::note_missing_text("\xE2\x80\xB9\xE2\x80\xBA");
    // Stepped before the title is made, so the title and the days below already show the new
    // month.
    if (header_button(frame, "\xE2\x80\xB9", i18n::t("Previous month")))
      shown = step_month(shown, false);
    const std::string title =
        i18n::fmt(i18n::t("{month} {y}"), {{"month", translated_month(shown.month, false)},
                                           {"y", std::to_string(shown.year)}});
    const float title_width = ImGui::CalcTextSize(title.c_str()).x;
    ImGui::SameLine();
    const float left = ImGui::GetCursorPosX();
    const float next_width = ImGui::CalcTextSize("\xE2\x80\xBA").x + 2 * ImGui::GetStyle().FramePadding.x;
    const float right_edge = ImGui::GetWindowContentRegionMin().x + grid_width;
    // Centres the title in the space between the two arrows. With left 30, right edge 228, arrow
    // 20 and title 80 it starts at 30 + 98 / 2 = 79. The max keeps a long title from sliding back
    // over the first arrow.
    ImGui::SetCursorPosX(std::max(left, left + (right_edge - next_width - left - title_width) / 2));
    ImGui::PushFont(theme::font(theme::semibold(13.5f)));
    w::widgets::label(frame, title);
    ImGui::PopFont();
    ImGui::SameLine();
    // Flush with the grid's right edge, unless a long title already reaches further.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right_edge - next_width));
    if (header_button(frame, "\xE2\x80\xBA", i18n::t("Next month"))) shown = step_month(shown, true);

    // Shared by the weekday row and the days, so both have a column every 28 + 4 = 32 units.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(column_gap, row_gap));
    const std::string grid = fmt::format("date-grid-{}", id);
    ImGui::PushID(grid.c_str());
    static constexpr const char* weekdays[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    ImGui::PushStyleColor(ImGuiCol_Text, calendar_colour(tokens.text_muted));
    for (int i = 0; i < 7; ++i) {
      if (i > 0) ImGui::SameLine();
      const float tw = ImGui::CalcTextSize(weekdays[i]).x;
      const float at = ImGui::GetCursorPosX();
      // Centres the name in its cell: one 14 wide starts 7 in.
      ImGui::SetCursorPosX(at + (day_side - tw) / 2);
      ImGui::TextUnformatted(weekdays[i]);
      ImGui::SameLine(0, 0);
      ImGui::SetCursorPosX(at + day_side);
      // An empty item at the cell's end makes the layout continue from there rather than from the
      // end of the text, so names of different widths still line up with the days.
      ImGui::Dummy(ImVec2(0, 0));
    }
    ImGui::PopStyleColor();
    const auto cells = month_cells(shown);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (k % 7 != 0) ImGui::SameLine();
      const std::uint32_t day = cells[k];
      // Zero marks a cell outside the month; it still takes a full cell to keep the later days in
      // their columns.
      if (day == 0) {
        ImGui::Dummy(ImVec2(day_side, day_side));
        continue;
      }
      // The year and month are compared too, so the same day number is not marked in other months.
      const bool selected = field_date && field_date->year == shown.year &&
                            field_date->month == shown.month && field_date->day == day;
      const bool is_today = today.year == shown.year && today.month == shown.month && today.day == day;
      // The part after ## is not drawn and serves only to identify the button.
      const std::string label = fmt::format("{}##day-{}", day, day);
      if (selected) {
        ImGui::PushStyleColor(ImGuiCol_Button, calendar_colour(tokens.accent));
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
      } else {
        ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, calendar_colour(tokens.text));
      }
      if (is_today) ImGui::PushFont(theme::font(theme::semibold(13.5f)));
      const std::string tip = i18n::fmt(i18n::t("{month} {day}, {y}"),
                                        {{"month", translated_month(shown.month, true)},
                                         {"day", std::to_string(day)},
                                         {"y", std::to_string(shown.year)}});
      bool clicked = ImGui::Button(label.c_str(), ImVec2(day_side, day_side));
      w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, std::to_string(day));
      node.actions = w::action_bit(w::AccessAction::Click);
      node.states.selected = selected;
      if (auto request = frame.take_access_request(node.id);
          request && request->action == w::AccessAction::Click)
        clicked = true;
      // Under the same condition as the push. The hover text comes after it, so it is not shown in
      // the semibold font.
      if (is_today) ImGui::PopFont();
      // Both branches above push exactly two colours.
      ImGui::PopStyleColor(2);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip.c_str());
      // Keeps the first day if a mouse click and an accessibility request arrive in the same
      // frame.
      if (clicked && !chosen) {
        folvex_forms::af::DateParts parts;
        parts.year = shown.year;
        parts.month = shown.month;
        parts.day = day;
        // Written with the same picture the field's text is parsed with, so the chosen day can be
        // found again as the selected one.
        chosen = folvex_forms::af::format_date(parts, picture);
      }
    }
    ImGui::PopID();
    ImGui::PopStyleVar();
    const ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    rect = {p.x, p.y, p.x + s.x, p.y + s.y};
  }
  // ImGui needs End even when Begin returned false, so this and the pops below stay outside the
  // if.
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  focus.calendar_month = shown;
  focus.calendar_rect = rect;
  return chosen;
}

}  // namespace folvex_ui::forms_ui
