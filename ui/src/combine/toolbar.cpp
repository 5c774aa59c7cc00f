// The Combine tab's toolbar (adding, moving, removing, unlocking, the tab's history, the view
// switch, the cards group) and the status line under the main area. Besides the view switch
// every control queues the frame's action, opens a menu or calls an operation of the tab.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>

#include <fmt/format.h>

#include "combine/row_facts.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/combine/page.h"
#include "folvex/ui/combine_grid/grid.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::combine_ui {

namespace w = folvex_platform::window;
using theme::Color;
using theme::Tokens;

namespace {

// The gap between neighbouring tools. It is also pushed as the item spacing, so rows that wrap
// stand equally far apart.
constexpr float bar_gap = 6;
// Shared by the pills, the separators and the count text, which are placed from the top of a row
// by this height; the pill's corner radius of 15 is half of it.
constexpr float bar_height = 30;
// Each popup name is opened and begun in the same function, under the same id stack. Opening it
// from another id scope would give a different popup.
constexpr const char* add_popup = "combine-add-menu";
constexpr const char* documents_popup = "combine-open-documents";

ImU32 bar_col(Color c) { return theme::packed(c); }

// The separator before a group, or a new row when the group would not fit.
void group_break(const Tokens& t, float right, float group_width) {
  // Stays on the row first, because the room left can only be measured from where the group would
  // start.
  ImGui::SameLine(0, bar_gap);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // With right at 800 and the cursor at 700, a group of 148 finds only 100 points and wraps. A new
  // row gets no separator, and since SameLine came before it, NewLine just ends the current row
  // without leaving an empty one.
  if (right - at.x < group_width) {
    ImGui::NewLine();
    return;
  }
  // The separator is built from two dummies, 4 points before the line and 7 from it on, so that
  // the layout cursor moves past it. The line itself is only drawn and takes no space.
  ImGui::Dummy(ImVec2(4, bar_height));
  ImGui::SameLine(0, 0);
  const ImVec2 line = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(line.x + 0.5f, line.y + 4),
                                      ImVec2(line.x + 0.5f, line.y + 26), bar_col(t.divider));
  ImGui::Dummy(ImVec2(1 + bar_gap, bar_height));
  ImGui::SameLine(0, 0);
}

// The split pill: "Add files…" and the half that opens the add menu.
void split_pill(FolvexApp& app, Frame& frame, const Tokens& t) {
  const std::string label(i18n::t("Add files\u2026"));
  const theme::FontId font = theme::medium(12.5f);
  // The text starts 34 points in, after the plus icon, and 12 points stay free behind it: 46 in
  // all. The chevron half has a fixed width.
  const float main = text::width(font, label) + 46, more = 28;
  const ImVec2 lo = ImGui::GetCursorScreenPos();
  const ImVec2 hi(lo.x + main + more, lo.y + bar_height);
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The fill goes first, then the hover tint, then the outline and icons. The draw list paints in
  // call order, so a later fill would cover them.
  list->AddRectFilled(lo, hi, bar_col(t.field), 15);
  ImGui::InvisibleButton("combine-add", ImVec2(main, bar_height));
  // Click and hover are read at once, because both ask about the last item and the second button
  // replaces it. The same holds for the record that follows.
  const bool pick = ImGui::IsItemClicked();
  const bool main_hovered = ImGui::IsItemHovered();
  w::WidgetNode& first = w::widgets::record_last_item(frame, w::Role::Button, label);
  first.actions = w::action_bit(w::AccessAction::Click);
  // A click asked for through the accessibility tree leads to the same file picker as a pointer
  // click.
  const bool pick_asked = frame.take_access_request(first.id).has_value();
  ImGui::SameLine(0, 0);
  ImGui::InvisibleButton("combine-add-more", ImVec2(more, bar_height));
  const bool toggle = ImGui::IsItemClicked();
  const bool more_hovered = ImGui::IsItemHovered();
  const std::string more_label(i18n::t("More ways to add files"));
  w::WidgetNode& second = w::widgets::record_last_item(frame, w::Role::Button, more_label);
  second.actions = w::action_bit(w::AccessAction::Click);
  const bool toggle_asked = frame.take_access_request(second.id).has_value();
  // The hover tint keeps clear of the outline by the outline's own thickness, and its radius
  // shrinks with it to 13.8 so that the corners stay parallel.
  const float inset = 1.2f;
  if (main_hovered)
    list->AddRectFilled(ImVec2(lo.x + inset, lo.y + inset), ImVec2(lo.x + main, hi.y - inset),
                        bar_col(t.hover), 15 - inset, ImDrawFlags_RoundCornersLeft);
  if (more_hovered)
    list->AddRectFilled(ImVec2(lo.x + main, lo.y + inset), ImVec2(hi.x - inset, hi.y - inset),
                        bar_col(t.hover), 15 - inset, ImDrawFlags_RoundCornersRight);
  list->AddRect(lo, hi, bar_col(t.border), 15, 0, 1.2f);
  list->AddLine(ImVec2(lo.x + main, lo.y + 7), ImVec2(lo.x + main, hi.y - 7), bar_col(t.border));
  icons::paint(frame, {{lo.x + 12, lo.y + 7}, {lo.x + 28, lo.y + 23}}, "plus", t.icon, 15);
  text::draw(list, font, lo.x + 34, lo.y + (bar_height - text::line_height(font)) * 0.5f, t.text,
             label);
  icons::paint(frame, {{lo.x + main, lo.y}, {hi.x, hi.y}}, "chevron-down", t.icon, 13);
  if (main_hovered) theme::tooltip_after_delay(label);
  if (more_hovered) theme::tooltip_after_delay(more_label);
  if (pick || pick_asked) app.pick_files(pickers::Purpose::Combine, true);
  if (toggle || toggle_asked) {
    if (ImGui::IsPopupOpen(add_popup)) ImGui::CloseCurrentPopup();
    else ImGui::OpenPopup(add_popup);
  }
  // Given on each frame, before BeginPopup, because it applies to the next window begun. The menu
  // so follows the chevron half when the toolbar moves.
  ImGui::SetNextWindowPos(ImVec2(lo.x + main, hi.y + 4));
  if (ImGui::BeginPopup(add_popup)) {
    add_menu(frame, app);
    ImGui::EndPopup();
  }
}

// "Add open documents" and its menu of the open documents in tab order.
void documents_pill(FolvexApp& app, Frame& frame) {
  // Pairs a tab's index in app.views with its document's name. Views without a session record are
  // left out, so the index is not the place in this list: if view 1 has none, views 0 and 2 remain
  // and keep 0 and 2.
  std::vector<std::pair<std::size_t, std::string>> open;
  for (std::size_t i = 0; i < app.views.size(); ++i)
    if (const auto* record = app.session.find(app.views[i].doc)) open.emplace_back(i, record->name);
  const std::string label(i18n::t("Add open documents"));
  ImGui::BeginDisabled(open.empty());
  const auto pressed = widgets::icon_pill(frame, "file-plus", label, false);
  ImGui::EndDisabled();
  // Taken from the pill while it is still the last item; the menu opens 4 points below it.
  const ImVec2 under(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y + 4);
  if (open.empty()) {
    // The pill has just recorded its node, so it should be the last one. The label is compared
    // before writing, so that the reason never lands on another widget's node. The tree hands out
    // its nodes as const, hence the cast.
    auto& nodes = const_cast<std::vector<w::WidgetNode>&>(frame.tree().nodes());
    if (!nodes.empty() && nodes.back().label == label) nodes.back().text = i18n::t("No documents are open");
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      theme::tooltip_after_delay(i18n::t("No documents are open"));
    // Leaving here also means that a menu still open is no longer drawn once the last document has
    // gone.
    return;
  }
  if (pressed.clicked) ImGui::OpenPopup(documents_popup);
  ImGui::SetNextWindowPos(under);
  if (!ImGui::BeginPopup(documents_popup)) return;
  // Filled while the rows are drawn and acted on after the loop, so that the documents are added
  // once and not in the middle of the walk over them.
  std::optional<std::vector<std::size_t>> chosen;
  // Draws one row and tells whether it was chosen, by pointer or by an accessibility request. The
  // node is recorded right after the row, since it describes the last item.
  const auto entry = [&](const std::string& text) {
    const bool picked = ImGui::Selectable(text.c_str());
    w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::MenuItem, text);
    node.actions = w::action_bit(w::AccessAction::Click);
    return picked || frame.take_access_request(node.id).has_value();
  };
  // Offered from two documents on; with a single one the test stops before the row is drawn.
  if (open.size() >= 2 && entry(std::string(i18n::t("All open documents")))) {
    chosen.emplace();
    for (const auto& [tab, name] : open) chosen->push_back(tab);
  }
  for (const auto& [tab, name] : open) {
    // Two documents can have the same name, and equal labels would give both rows the same id. The
    // tab index keeps them apart.
    ImGui::PushID(static_cast<int>(tab));
    if (entry(std::string(bidi::visual(name).str()))) chosen = std::vector<std::size_t>{tab};
    ImGui::PopID();
  }
  if (chosen) {
    // A clicked row closes its popup by itself, but one chosen through an accessibility request
    // does not.
    ImGui::CloseCurrentPopup();
    app.add_open_documents(*chosen);
  }
  ImGui::EndPopup();
}

}  // namespace

// Lays out the whole bar from left to right, wrapping group by group at `right`. A pressed tool
// either writes `action`, which stays as it was when nothing is pressed, or calls the app
// directly. `grid` is the view being shown and decides whether the cards group appears.
void toolbar(FolvexApp& app, Frame& frame, std::optional<TabAction>& action, bool grid,
             float right) {
  const Tokens t = Tokens::get();
  const CombineTab& tab = app.combine;
  const auto& files = app.combine_files;
  // Supplies the selection flags, their count and the ready-made remove label, so that the bar
  // need not work them out from the files.
  const RowFacts& facts = seen_row_facts(app);
  const std::vector<bool>& flags = facts.selected;
  const std::size_t selected = facts.selected_count;
  const bool locked_selected = facts.locked_selected;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(bar_gap, bar_gap));
  // The group gives wrapped rows a common left edge and makes the bar a single item for whatever
  // is laid out after it.
  ImGui::BeginGroup();
  split_pill(app, frame, t);
  ImGui::SameLine(0, bar_gap);
  documents_pill(app, frame);

  const std::string_view first(i18n::t("Select a file first"));
  // Four 30-point tools and three gaps of 6 take 138; the other 10 are for the separator. A tool
  // added to the group needs a larger number here.
  group_break(t, right, 148);
  // The condition that enables a tool is tested again with its click, here and for the tools
  // below, so that an action is queued only when it can be carried out.
  if (tool(frame, can_move_up(flags), "chevron-up", i18n::t("Move up"), first).clicked &&
      can_move_up(flags))
    action = act::MoveUp{};
  ImGui::SameLine(0, bar_gap);
  if (tool(frame, can_move_down(flags), "chevron-down", i18n::t("Move down"), first).clicked &&
      can_move_down(flags))
    action = act::MoveDown{};
  ImGui::SameLine(0, bar_gap);
  // Selected pages can be removed even when no file is selected.
  const bool removable = selected > 0 || !tab.selected_pages.empty();
  // The label from the facts covers files alone. As soon as pages are selected, it is made anew
  // with their number.
  const std::string removing = tab.selected_pages.empty()
                                 ? facts.remove_label
                                 : remove_label(files, tab.selection, tab.selected_pages.size());
  if (tool(frame, removable, "trash-2", removing, first)
          .clicked &&
      removable)
    action = act::RemoveSelected{};
  ImGui::SameLine(0, bar_gap);
  const bool unlock_pressed = tool(frame, locked_selected, "lock-open", i18n::t("Unlock\u2026"),
                                   i18n::t("Select a password-protected file first"))
                                  .clicked;
  // The prompt is anchored 6 points below the button, which must still be the last item here. A
  // card's menu passes true and its own list position instead; this tool names no single row.
  if (unlock_pressed && locked_selected)
    action = act::Unlock{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y + 6}, false, 0};

  // Two tools and one gap are 66 points, with 10 more for the separator. The view switch and the
  // expand pair use the same sum.
  group_break(t, right, 76);
  // Undo and redo run as app commands instead of going through `action`. Their stacks decide
  // whether they can be used.
  if (tool(frame, !tab.undo.empty(), "undo-2", i18n::t("Undo"), i18n::t("Nothing to undo")).clicked &&
      !tab.undo.empty())
    app.execute("edit.undo");
  ImGui::SameLine(0, bar_gap);
  if (tool(frame, !tab.redo.empty(), "redo-2", i18n::t("Redo"), i18n::t("Nothing to redo")).clicked &&
      !tab.redo.empty())
    app.execute("edit.redo");

  group_break(t, right, 76);
  // The view is written straight to the app. `grid` keeps its value, so the rest of this frame is
  // still laid out for the view it began with.
  if (icons::button(frame, "layout-grid", grid, i18n::t("Grid view"), 30).clicked)
    app.combine_view = View::Grid;
  ImGui::SameLine(0, bar_gap);
  if (icons::button(frame, "list", !grid, i18n::t("List view"), 30).clicked)
    app.combine_view = View::List;
  // Shown from two files on. The dummy reserves the full bar height so that the text can be
  // centred in it; it is also the item that the label's node is recorded for, as drawing text adds
  // none.
  if (selected > 1) {
    ImGui::SameLine(0, bar_gap * 2);
    const std::string text = i18n::fmt(i18n::t("{n} selected"), {{"n", fmt::format("{}", selected)}});
    const theme::FontId font = theme::body_font;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float y = at.y + (bar_height - text::line_height(font)) * 0.5f;
    ImGui::Dummy(ImVec2(text::width(font, text), bar_height));
    text::draw(ImGui::GetWindowDrawList(), font, at.x, y, t.text_muted, text);
    w::widgets::record_last_item(frame, w::Role::Label, text);
  }
  if (grid && !files.empty()) {
    // From the rows' facts: a walk over the files themselves would touch every one each frame.
    bool can_expand = false;
    // The ids and the expandable flags share one index. The search ends at the first file that
    // could be expanded and is not yet.
    for (std::size_t i = 0; i < facts.ids.size() && !can_expand; ++i)
      can_expand = facts.expandable[i] && !tab.expanded.contains(facts.ids[i]);
    group_break(t, right, 76);
    if (tool(frame, can_expand, "maximize-2", i18n::t("Expand all"), "").clicked && can_expand)
      action = act::ExpandAll{true};
    ImGui::SameLine(0, bar_gap);
    if (tool(frame, !tab.expanded.empty(), "minimize-2", i18n::t("Collapse all"), "").clicked &&
        !tab.expanded.empty())
      action = act::ExpandAll{false};
    group_break(t, right, 222);
    combine_grid::zoom_controls(frame, app.combine_zoom, app.combine.pending_zoom, t);
  }
  ImGui::EndGroup();
  ImGui::PopStyleVar();
}

// The icons this bar draws with their sizes, including the two zoom icons. An icon drawn at two
// sizes needs two entries, as chevron-down has, and a size changed in the drawing code has to be
// changed here too.
std::span<const std::pair<std::string_view, float>> toolbar_icons() {
  // A tool is a 30-point button with a 15-point icon; the add button's chevron is 13.
  static constexpr std::array<std::pair<std::string_view, float>, 15> drawn = {{
      {"plus", 15},       {"chevron-down", 13}, {"file-plus", 15},   {"chevron-up", 15},
      {"chevron-down", 15}, {"trash-2", 15},    {"lock-open", 15},   {"undo-2", 15},
      {"redo-2", 15},     {"layout-grid", 15},  {"list", 15},        {"maximize-2", 15},
      {"minimize-2", 15}, {"zoom-out", 15},     {"zoom-in", 15},
  }};
  // The array is static because the span only points at it and is used after the function returns.
  return drawn;
}

// Writes the summary at the left in the muted colour and, when there is one, the attention text in
// red, ending at `right`: with right at 800 and a width of 120 it starts at 680. Both are recorded
// as labels.
void status_line(Frame& frame, const StatusTexts& texts, const Tokens& t, float right) {
  const theme::FontId font = theme::body_font;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(text::width(font, texts.summary), text::line_height(font)));
  text::draw(ImGui::GetWindowDrawList(), font, at.x, at.y, t.text_muted, texts.summary);
  w::widgets::record_last_item(frame, w::Role::Label, texts.summary);
  if (!texts.attention) return;
  const float width = text::width(font, *texts.attention);
  // Goes back to the summary's row before the cursor is moved sideways, so that both texts share
  // one line.
  ImGui::SameLine(0, 0);
  ImGui::SetCursorScreenPos(ImVec2(std::max(right - width, at.x), at.y));
  ImGui::Dummy(ImVec2(width, text::line_height(font)));
  text::draw(ImGui::GetWindowDrawList(), font, right - width, at.y, Color::opaque(0xD7373F),
             *texts.attention);
  w::widgets::record_last_item(frame, w::Role::Label, *texts.attention);
}

}  // namespace folvex_ui::combine_ui
