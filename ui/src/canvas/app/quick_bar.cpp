// The quick bar's column: the tool buttons, the group and Fill & Sign menus, and the divider
// above the active comment tool's style controls.
#include "canvas/app/quick_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cfloat>
#include <string>

#include "folvex/ui/app.h"
#include "folvex/ui/fill_sign/app/pad.h"
#include "folvex/ui/comments/quick_style.h"
#include "folvex/ui/comments/tools.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;
namespace cm = comments;
using quarn_ui::buttons::Response;
using Kind = PageTool::Kind;

// Rows have a fixed width, so a label gets what the icon on its left and the check mark on its
// right leave: 180 - 58 = 122.
constexpr float quick_row_width = 180, quick_row_height = 28;
constexpr float quick_divider_height = 9, quick_divider_inset = 6;
constexpr float quick_triangle_inset = 4, quick_triangle_leg = 5;

struct QuickFillEntry {
  fill_sign::FillTool tool;
  std::string_view icon, label, command;
};
// In the menu's order: the text, then the marks, then the date.
constexpr std::array<QuickFillEntry, 6> quick_fill_entries{{
    {fill_sign::FillTool::Text, "type", "Add text", "sign.fill.text"},
    {fill_sign::FillTool::Cross, "x", "Cross", "sign.fill.cross"},
    {fill_sign::FillTool::Check, "check", "Checkmark", "sign.fill.check"},
    {fill_sign::FillTool::Dot, "circle-dot", "Dot", "sign.fill.dot"},
    {fill_sign::FillTool::Line, "minus", "Line", "sign.fill.line"},
    {fill_sign::FillTool::Date, "clock-3", "Date", "sign.fill.date"},
}};

// The active tool's icon for the Fill & Sign button, looked up in the menu's own table so that the
// button and its row show the same one. A tool without an entry there falls through to the last
// line.
std::string_view quick_fill_icon(fill_sign::FillTool tool) {
  for (const QuickFillEntry& e : quick_fill_entries)
    if (e.tool == tool) return e.icon;
  return "signature";  // the signature and initials tools
}

bool quick_secondary_click(const Response& r) {
  // At the press: a press while the menu is open only closes it (the toolkit closes pop-ups at a
  // press outside them, and the button under the menu is not hovered then).
  return r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
}

// The small triangle in the bottom-right corner that says a button has a menu.
void quick_menu_mark(const Response& r, bool selected, const theme::Tokens& t) {
  // The right angle sits 4 in from the corner and the legs run 5 left and up: on a 32 wide button
  // at 0, 0 the corner is at 28, 28 and the tips at 23.
  const float x = r.rect.max.x - quick_triangle_inset, y = r.rect.max.y - quick_triangle_inset;
  const theme::Color c = selected ? theme::Color::white() : t.text_secondary;
  ImGui::GetWindowDrawList()->AddTriangleFilled(ImVec2(x, y), ImVec2(x - quick_triangle_leg, y),
                                                ImVec2(x, y - quick_triangle_leg), theme::packed(c));
}

// Opens or closes the menu of a button; true while the menu is drawn (end it with EndPopup).
bool quick_button_menu(const char* id, const Response& r, bool toggle) {
  // The id is hashed with the current id stack, so the group buttons can share the name
  // "group-menu": each has pushed its own number before the call.
  const ImGuiID popup = ImGui::GetID(id);
  if (toggle) {
    // The depth of pop-ups begun so far is the level this menu sits at, so the menu and whatever
    // is open above it close, and a pop-up that contains the button would stay. The flag hands the
    // focus back to the window underneath.
    if (ImGui::IsPopupOpen(popup, 0)) ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size, true);
    else ImGui::OpenPopupEx(popup);
  }
  // Beside the button with a gap of 4, tops level. The position is applied only as the menu
  // appears.
  ImGui::SetNextWindowPos(ImVec2(r.rect.max.x + 4, r.rect.min.y), ImGuiCond_Appearing);
  // When the menu is closed this returns false and still uses up the position set above, which
  // would otherwise go to the next window. EndPopup must then not be called.
  const bool drawn = ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize |
                                                    ImGuiWindowFlags_NoTitleBar |
                                                    ImGuiWindowFlags_NoSavedSettings);
  if (drawn) theme::paint_window_shadow(theme::ShadowKind::Popup);
  return drawn;
}

// One menu row: icon, label and, on the active tool's row, a check mark. True when chosen.
bool quick_menu_row(w::Frame& frame, std::string_view key, std::string_view icon,
              std::string_view english, bool active, const theme::Tokens& t) {
  const std::string label(i18n::t(english));
  const Response r = widgets::clickable(frame, "quick-menu", key, label, {quick_row_width, quick_row_height});
  // A row that got no space paints nothing and cannot be chosen.
  if (!r.allocated) return false;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float x = r.rect.min.x, y = r.rect.min.y;
  if (r.hovered) {
    dl->AddRectFilled(ImVec2(x, y), ImVec2(r.rect.max.x, r.rect.max.y), theme::packed(t.hover), 4);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  icons::paint(frame, w::Rect{{x + 8, y + 6}, {x + 24, y + 22}}, icon, t.text, 16);
  // The label runs from 34 to 34 + 122 = 156, which is where the check mark of a 180 wide row
  // starts (180 - 24).
  widgets::row_text(label, theme::body_font, t.text, x + 34, y + quick_row_height / 2, quick_row_width - 58);
  if (active) {
    const float cx = r.rect.max.x - 24;
    icons::paint(frame, w::Rect{{cx, y + 7}, {cx + 14, y + 21}}, "check", t.accent, 14);
  }
  // This only marks the pop-up as closed. The caller still draws its remaining rows and must reach
  // EndPopup in this frame.
  if (r.clicked) ImGui::CloseCurrentPopup();
  return r.clicked;
}

// The button wears the group's last tool. A click picks that tool while another is active, and
// toggles the menu once the group is active; a secondary click toggles the menu in both cases.
void quick_group_button(FolvexApp& app, w::Frame& frame, std::size_t group, const theme::Tokens& t) {
  const cm::CommentTool last = app.comment_prefs.last_in_group[group];
  // Taken before the click is handled and not refreshed: the click that activates the tool would
  // otherwise count as a click on a selected button and open the menu at once.
  const bool selected =
      app.page_tool.kind == Kind::Comment && cm::tool_group(app.page_tool.comment) == group;
  ImGui::PushID(static_cast<int>(group));
  const std::string tip(i18n::t(cm::tool_label(last)));
  const Response r = icons::button(frame, cm::tool_icon(last), selected, tip, quick_button);
  quick_menu_mark(r, selected, t);
  if (r.clicked && !selected) app.execute(cm::tool_id(last));
  if (quick_button_menu("group-menu", r, (r.clicked && selected) || quick_secondary_click(r))) {
    for (const cm::CommentTool tool : cm::group_tools(group)) {
      const bool active = app.page_tool.kind == Kind::Comment && app.page_tool.comment == tool;
      if (quick_menu_row(frame, cm::tool_id(tool), cm::tool_icon(tool), cm::tool_label(tool), active, t))
        app.execute(cm::tool_id(tool));
    }
    ImGui::EndPopup();
  }
  ImGui::PopID();
}

// Works as a group button does, except that an inactive button starts with the text tool instead
// of the last one used.
void quick_fill_sign_button(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  const bool active = app.page_tool.kind == Kind::FillSign;
  const std::string tip(i18n::t("Fill & Sign"));
  const Response r =
      icons::button(frame, active ? quick_fill_icon(app.page_tool.fill) : "pen-line", active, tip,
                    quick_button);
  quick_menu_mark(r, active, t);
  if (r.clicked && !active) app.execute("sign.fill.text");
  if (quick_button_menu("fill-sign-menu", r, (r.clicked && active) || quick_secondary_click(r))) {
    for (const QuickFillEntry& e : quick_fill_entries)
      if (quick_menu_row(frame, e.command, e.icon, e.label, active && app.page_tool.fill == e.tool, t))
        app.execute(e.command);
    ImGui::Separator();
    // These entries hand back a command rather than run it, and do not go through quick_menu_row,
    // so the command is run and the menu closed here.
    if (auto chosen = fill_sign::signature_entries(app, frame)) {
      app.execute(*chosen);
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

// The dummy item reserves the height in the layout, and the line is painted over its middle, from
// 6 to 26 across a 32 wide column.
void quick_divider(const theme::Tokens& t) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(quick_button, quick_divider_height));
  const float y = at.y + quick_divider_height / 2;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + quick_divider_inset, y),
                                      ImVec2(at.x + quick_button - quick_divider_inset, y),
                                      theme::packed(t.divider), 1);
}

}  // namespace

// Calculated from the items, not measured, so it must change together with what quick_bar draws.
// Without a comment tool it is 6 * 32 + 5 * 2 = 202; with one that has neither a fill nor drawing
// controls, 9 * 32 + 8 * 2 + 11 = 315.
float quick_bar_height(const FolvexApp& app) {
  float items = 6, extra = 0;
  if (app.page_tool.kind == Kind::Comment) {
    const cm::CommentTool tool = app.page_tool.comment;
    items += 3 + (cm::fill_tool(tool) ? 1 : 0) + (cm::drawing_tool(tool) ? 1 : 0);
    // The divider is lower than a button, so it is added apart from the items, with the one gap it
    // brings.
    extra = quick_divider_height + quick_gap;
  }
  return items * quick_button + (items - 1) * quick_gap + extra;
}

void quick_bar(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens) {
  ImGui::PushID("quick-bar");
  // The vertical spacing must be the gap that quick_bar_height counts. The menus are drawn inside
  // this scope too, so their rows take the same spacing.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(quick_gap, quick_gap));
  const std::string select(i18n::t("Select (V)")), hand(i18n::t("Hand (H)"));
  // Select and Hand are set directly as plain tools, while the buttons below go through
  // app.execute.
  if (icons::button(frame, "mouse-pointer-2", app.page_tool.kind == Kind::Select, select,
                    quick_button).clicked)
    app.page_tool = PageTool::plain(Kind::Select);
  if (icons::button(frame, "hand", app.page_tool.kind == Kind::Hand, hand, quick_button).clicked)
    app.page_tool = PageTool::plain(Kind::Hand);
  for (std::size_t g = 0; g < cm::tool_group_count; ++g) quick_group_button(app, frame, g, tokens);
  quick_fill_sign_button(app, frame, tokens);
  // Read again after the buttons: a click on Select above already hides the controls in this
  // frame.
  if (app.page_tool.kind == Kind::Comment) {
    quick_divider(tokens);
    cm::quick_bar_controls(frame, app.page_tool.comment, app.comment_prefs);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
}

}  // namespace folvex_ui::canvas
