// The tab of a strip or stack header, its panel menu, and the buttons that name a panel.
#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "renderer.h"

namespace quarn_ui::docking::surface::detail {

using layout::geometry::usable;
namespace w = folvex_platform::window;

namespace {

constexpr float float_offset = 24;  // a floated panel appears this far below and right

// A menu entry shown with `shown` and reported as a button named `name`.
bool menu_entry(Frame& frame, const std::string& shown, std::string_view name, std::string_view salt) {
  // ImGui hides what follows ## but hashes it into the id, so the salt keeps apart entries that
  // show the same text.
  const std::string label = fmt::format("{}##{}", shown, salt);
  bool chosen = ImGui::MenuItem(label.c_str());
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, name);
  node.actions = w::action_bit(w::AccessAction::Click);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::Click) {
    chosen = true;
    // A real click on a MenuItem closes the popup by itself. An access request bypasses that, so
    // the popup is closed here.
    ImGui::CloseCurrentPopup();
  }
  node.states.clicked = chosen;
  return chosen;
}

// A sub-menu entry shown as `label` and reported as a button named `name`; true while its
// sub-menu is open (then call ImGui::EndMenu). A click request opens it, as a click does.
bool submenu_entry(Frame& frame, const std::string& label, std::string_view name) {
  ImGuiWindow* menu = ImGui::GetCurrentWindow();
  // BeginMenu derives its id from the same label in the same window, so a popup opened under this
  // id is the one it looks for. The id, the position and the request are all handled before
  // BeginMenu, which moves the cursor and may switch windows.
  const ImGuiID id = menu->GetID(label.c_str());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  if (auto request = frame.take_access_request(id);
      request && request->action == w::AccessAction::Click)
    ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
  const bool open = ImGui::BeginMenu(label.c_str());
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, name);
  node.actions = w::action_bit(w::AccessAction::Click);
  if (!open) return false;
  // The open sub-menu's window has replaced the entry as the toolkit's last item: the entry is
  // the line the menu laid out last, under the id it has while closed.
  const float zoom = frame.input().zoom;
  const ImVec2 end(menu->DC.CursorPosPrevLine.x, pos.y + menu->DC.PrevLineSize.y);
  node.id = id;
  node.parent = menu->ID;
  // ImGui coordinates are scaled by zoom for the node: at zoom 2, an entry from (10, 20) to (110,
  // 40) is reported as (20, 40) to (220, 80).
  node.rect = {{pos.x * zoom, pos.y * zoom}, {end.x * zoom, end.y * zoom}};
  // The recorded states belong to the sub-menu's window, so they are dropped, and selected marks
  // the entry as open.
  node.states = {};
  node.states.selected = true;
  return true;
}

// The group rectangle moved by the offset, fitted into the window's content area.
model::WindowRect float_rect(Rect group) {
  Rect r{{group.min.x + float_offset, group.min.y + float_offset},
         {group.max.x + float_offset, group.max.y + float_offset}};
  const Rect area = kit::viewport_rect();
  if (usable(area)) {
    // Limits the size to the area first, then slides the position back inside. In an area from 0
    // to 800, a group at 500 with width 400 is offset to 524 and ends up at 400, its size
    // unchanged.
    auto fit = [](float pos, float size, float lo, float hi) {
      const float s = std::min(std::max(size, 1.0f), hi - lo);
      return std::pair{std::min(std::max(pos, lo), hi - s), s};
    };
    const auto [x, w] = fit(r.min.x, r.width(), area.min.x, area.max.x);
    const auto [y, h] = fit(r.min.y, r.height(), area.min.y, area.max.y);
    return {x, y, w, h};
  }
  // Without a usable viewport there is nothing to fit into, so the offset rectangle is returned as
  // it is.
  return {r.min.x, r.min.y, r.width(), r.height()};
}

}  // namespace

// Draws a tab for both group strips and stack headers. rect is the tab itself, while group_rect is
// the whole group or entry, which dragging and floating work from.
void Renderer::tab(Key panel, Rect rect, bool active, Rect group_rect) {
  const Permissions allowed = permissions(panel);
  const std::string name = title(panel);
  const Rgba colour = active ? style.tab_text_active : style.tab_text;
  // The content decides what is painted, but the plain title remains the name reported for
  // accessibility.
  const std::string label = content.label(frame, panel, name, style, colour);
  const Vec2 text = kit::text_size(style.font.face, style.font.size, label);
  const Id tab_id = derived_id(id, "tab", panel);
  const bool ok = usable(rect);
  const Rect clip = kit::clip_rect();
  // An unusable tab is still reported and registered, with an empty rect and every kind of input
  // turned off, so its widget node exists although nothing is painted.
  const kit::Hit hit = kit::interact(frame, tab_id, ok ? kit::intersect(rect, clip) : layout::geometry::empty_rect(),
                                     {ok, ok && allowed.can_move, ok}, w::Role::Tab, name);
  w::WidgetNode& node = *hit.node;
  node.states.selected = active;
  node.states.toggled = false;
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  if (focus_request == panel && ok) ImGui::SetFocusID(tab_id, ImGui::GetCurrentWindow());
  if (ok) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Rect painted = kit::intersect(rect, clip);
    // Clipping to the tab's visible part keeps a label wider than its tab from running into the
    // neighbours.
    dl->PushClipRect(kit::im(painted.min), kit::im(painted.max), true);
    kit::fill(dl, rect, active || hit.hovered ? style.tab_fill_active : style.tab_fill);
    if (!label.empty()) {
      const Vec2 c = rect.center();
      // Rounding down puts the centred label at whole coordinates.
      kit::text(dl, style.font.face, style.font.size,
                {std::floor(c.x - text.x / 2), std::floor(c.y - text.y / 2)}, colour, label);
    }
    dl->PopClipRect();
    if (hit.focus_shown && rect.width() > 4 && rect.height() > 4) {
      const Rect ring{{rect.min.x + 2, rect.min.y + 2}, {rect.max.x - 2, rect.max.y - 2}};
      // Capped at half the ring's shorter side so that opposite strokes do not overlap: a tab 5
      // points wide leaves a ring of 1 and a stroke of 0.5.
      const float width = std::min(1.0f, std::min(ring.width(), ring.height()) / 2);
      kit::stroke_inside(dl, ring, width, style.accent);
    }
  }
  register_interaction(tab_id);
  if (!ok || !hit.enabled) return;
  bool clicked = hit.clicked;
  if (auto request = frame.take_access_request(tab_id)) {
    if (request->action == w::AccessAction::Click) clicked = true;
    if (request->action == w::AccessAction::Focus) ImGui::SetFocusID(tab_id, ImGui::GetCurrentWindow());
  }
  node.states.clicked = clicked;
  // Mouse and accessibility clicks meet here. The focused panel changes at once, while activation
  // waits in the queue.
  if (clicked) {
    actions.push_back(KeyAction{KeyAction::Activate{panel}});
    focused = panel;
  }
  if (allowed.can_move && hit.drag_started && usable(group_rect)) {
    if (const auto p = kit::pointer()) {
      // Where the pointer holds the group, measured from its top left corner and clamped to its
      // size in case the pointer has already left it.
      const Vec2 grab{std::clamp(p->x - group_rect.min.x, 0.0f, group_rect.width()),
                      std::clamp(p->y - group_rect.min.y, 0.0f, group_rect.height())};
      // The record's key does not include the panel, so the panel is stored inside to tell which
      // tab is being dragged.
      put_record(frame, derived_id(id, "drag"), Drag{*p, group_rect, grab, panel});
    }
  }
  // With no id given, the popup belongs to ImGui's last item. A widget submitted between the tab's
  // interaction and this call would take the menu over.
  if (ImGui::BeginPopupContextItem(nullptr, ImGuiPopupFlags_MouseButtonRight)) {
    panel_menu(panel, allowed, group_rect);
    ImGui::EndPopup();
  }
}

// Puts the content's own entries first, then those the permissions allow. Floating needs both
// can_move and can_float, moving needs can_move, and closing depends on can_close alone. Choices
// are queued as actions, so the layout does not change while the menu is drawn.
void Renderer::panel_menu(Key panel, const Permissions& allowed, Rect group_rect) {
  content.panel_menu(frame, panel);
  const Rgba colour = style.tab_text_active;
  if (allowed.can_move && allowed.can_float) {
    const std::string shown = content.action_label(frame, style.float_label, style, colour);
    if (menu_entry(frame, shown, style.float_label, "dock-float"))
      actions.push_back(KeyAction{KeyAction::Float{panel, float_rect(group_rect)}});
  }
  if (allowed.can_move) {
    const std::string shown = content.action_label(frame, style.move_label, style, colour);
    const std::string label = fmt::format("{}##dock-move", shown);
    if (submenu_entry(frame, label, style.move_label)) {
      const std::vector<Key> all = layout.panels();
      // Gathered before drawing because the list's height depends on their number. With no hosts,
      // the sub-menu still opens, showing one empty row.
      std::vector<Key> hosts;
      for (const Key p : all)
        if (p != panel && permissions(p).can_host) hosts.push_back(p);
      const float row = ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().FramePadding.y;
      const float height = std::min(360.0f, std::max(row, row * static_cast<float>(hosts.size())));
      ImGui::BeginChild(derived_id(id, "move-list", panel), ImVec2(180, height));
      for (const Key p : hosts) {
        if (menu_label(p)) {
          actions.push_back(KeyAction{KeyAction::Move{panel, p, model::Placement<Key>::tab()}});
          // Selectable closes a popup only when it sits directly in the popup's window. This one
          // is in a child window, and an access click does not go through Selectable at all.
          ImGui::CloseCurrentPopup();
        }
      }
      ImGui::EndChild();
      ImGui::EndMenu();
    }
  }
  if (allowed.can_close) {
    const std::string shown = content.action_label(frame, style.close_label, style, colour);
    if (menu_entry(frame, shown, style.close_label, "dock-close"))
      actions.push_back(KeyAction{KeyAction::Close{panel}});
  }
}

// Only reports whether the panel was picked; the caller decides what that means, activating it
// from the overflow list or using it as destination in the move menu.
bool Renderer::menu_label(Key panel) {
  const std::string name = title(panel);
  const std::string shown = content.label(frame, panel, name, style, style.tab_text_active);
  // The panel's key is part of the id, so panels with equal titles remain separate entries.
  const std::string label = fmt::format("{}##dock-{}", shown, panel);
  bool chosen = ImGui::Selectable(label.c_str());
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, name);
  node.actions = w::action_bit(w::AccessAction::Click);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::Click)
    chosen = true;
  node.states.clicked = chosen;
  return chosen;
}

}  // namespace quarn_ui::docking::surface::detail
