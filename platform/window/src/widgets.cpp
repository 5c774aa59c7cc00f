// Widget wrappers that record the widget tree as they draw.
#include "folvex/platform/window_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "frame_state.h"

namespace folvex_platform::window::widgets {
namespace {

// The visible part of a label: the toolkit hides everything from "##" on.
std::string_view visible(std::string_view label) {
  // "Save##main" shows as "Save", and "##bar" as an empty label. The result points into the
  // caller's text.
  auto cut = label.find("##");
  return cut == std::string_view::npos ? label : label.substr(0, cut);
}

bool clicked_by_request(Frame &frame, WidgetId id) {
  auto request = frame.take_access_request(id);
  return request && (request->action == AccessAction::Click);
}

} // namespace

// Must run straight after the toolkit call it describes: id, rectangle and states come from the
// toolkit's last item, and an item drawn in between would be recorded instead. The caller then
// fills in the value, actions and other fields that depend on the role.
WidgetNode &record_last_item(Frame &frame, Role role, std::string_view label) {
  ImGuiContext &g = *ImGui::GetCurrentContext();
  const float zoom = frame.input().zoom;
  WidgetNode node;
  ImGuiWindow *window = g.CurrentWindow;
  node.parent = window ? window->ID : 0;
  node.id = g.LastItemData.ID;
  // Plain text has no toolkit id, so one is made from the label within the current window's id
  // scope; the same text twice in one scope therefore gets the same id.
  if (node.id == 0) {
    std::string text(label);
    node.id = window ? window->GetID(text.c_str()) : ImHashStr(text.c_str());
  }
  node.role = role;
  node.label = std::string(visible(label));
  ImVec2 min = ImGui::GetItemRectMin();
  ImVec2 max = ImGui::GetItemRectMax();
  // Toolkit coordinates are before zoom: at zoom 2 an item from (10, 20) to (110, 40) is recorded
  // as (20, 40) to (220, 80).
  node.rect = {{min.x * zoom, min.y * zoom}, {max.x * zoom, max.y * zoom}};
  node.states.hovered = ImGui::IsItemHovered();
  node.states.focused = ImGui::IsItemFocused();
  node.states.active = ImGui::IsItemActive();
  node.states.disabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
  // A focus request moves the keyboard focus here; the toolkit applies it in the next frame.
  if (!node.states.disabled && frame.take_access_request(node.id, AccessAction::Focus))
    ImGui::SetKeyboardFocusHere(-1);
  return frame.tree().add(std::move(node));
}

bool button(Frame &frame, const char *label, Vec2 size) {
  bool clicked = ImGui::Button(label, ImVec2(size.x, size.y));
  WidgetNode &node = record_last_item(frame, Role::Button, label);
  // The request is asked for first because || can skip its right side: with the order reversed, a
  // mouse click in the same frame would leave the request unasked.
  clicked = clicked_by_request(frame, node.id) || clicked;
  node.states.clicked = clicked;
  node.actions = action_bit(AccessAction::Click) | action_bit(AccessAction::Focus);
  return clicked;
}

bool checkbox(Frame &frame, const char *label, bool &value) {
  bool changed = ImGui::Checkbox(label, &value);
  WidgetNode &node = record_last_item(frame, Role::CheckBox, label);
  if (clicked_by_request(frame, node.id)) {
    // The box is already drawn, so the flipped value shows from the next frame, while the node
    // below reports it at once.
    value = !value;
    changed = true;
  }
  node.states.toggled = value;
  node.states.clicked = changed;
  node.actions = action_bit(AccessAction::Click) | action_bit(AccessAction::Focus);
  return changed;
}

bool text_input(Frame &frame, const char *label, std::string &text, bool password) {
  ImGuiInputTextFlags flags = password ? ImGuiInputTextFlags_Password : 0;
  bool changed = ImGui::InputText(label, &text, flags);
  WidgetNode &node =
      record_last_item(frame, password ? Role::PasswordInput : Role::TextInput, label);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == AccessAction::SetValue) {
    // Accessibility requests set text through the event's text.
    text = request->text;
    // Counts as a change even when the new text equals the old.
    changed = true;
  }
  // The tree is read by other processes: a password never goes into it.
  if (!password)
    node.text = text;
  node.actions = action_bit(AccessAction::Focus) | action_bit(AccessAction::SetValue);
  return changed;
}

void label(Frame &frame, std::string_view text) {
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  record_last_item(frame, Role::Label, text);
}

bool slider(Frame &frame, const char *label, float &value, float minimum, float maximum,
            float step, const char *format) {
  bool changed = ImGui::SliderFloat(label, &value, minimum, maximum, format);
  WidgetNode &node = record_last_item(frame, Role::Slider, label);
  if (auto request = frame.take_access_request(node.id)) {
    float v = value;
    if (request->action == AccessAction::Increment)
      v += step;
    if (request->action == AccessAction::Decrement)
      v -= step;
    if (request->action == AccessAction::SetValue)
      v = static_cast<float>(request->value);
    // With value 0.9, step 0.25 and maximum 1, Increment gives 1.15, clamped to 1 and reported as
    // a change; a second one stays at 1 and is not. Minimum must not exceed maximum.
    v = std::clamp(v, minimum, maximum);
    changed = changed || v != value;
    value = v;
  }
  node.orientation = Orientation::Horizontal;
  node.value = WidgetValue{value, minimum, maximum, step};
  node.actions = action_bit(AccessAction::Increment) | action_bit(AccessAction::Decrement) |
                 action_bit(AccessAction::SetValue) | action_bit(AccessAction::Focus);
  return changed;
}

bool begin_tab(Frame &frame, const char *label) {
  // A tab's id is its label's in the tab bar's scope, as the toolkit makes it.
  ImGuiTabItemFlags flags = 0;
  // Asked for before the tab is drawn, because the selection is passed to BeginTabItem as a flag.
  if (clicked_by_request(frame, ImGui::GetID(label)))
    flags |= ImGuiTabItemFlags_SetSelected; // shows from the next frame
  const bool shown = ImGui::BeginTabItem(label, nullptr, flags);
  WidgetNode &node = record_last_item(frame, Role::Tab, label);
  node.states.selected = shown;
  node.actions = action_bit(AccessAction::Click);
  return shown;
}

bool begin_menu(Frame &frame, const char *label, bool enabled) {
  // Taken now, because an open sub-menu becomes the current window inside BeginMenu, and the
  // enclosing menu's id and layout are needed afterwards.
  ImGuiWindow *menu = ImGui::GetCurrentWindow();
  const ImGuiID id = menu->GetID(label);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // A click request opens the sub-menu (closing a sibling's), as a click on the entry does.
  if (clicked_by_request(frame, id) && enabled)
    ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
  const bool open = ImGui::BeginMenu(label, enabled);
  WidgetNode &node = record_last_item(frame, Role::MenuItem, label);
  node.actions = action_bit(AccessAction::Click);
  node.states.disabled = !enabled;
  // While closed, the entry is still the last item, so the recorded node is right as it stands;
  // while open, its id, parent, rectangle and states are replaced below. The caller must call
  // EndMenu only after true.
  if (!open)
    return false;
  // The open sub-menu's window has replaced the entry as the toolkit's last item: the entry is
  // the line the enclosing menu laid out last.
  const float zoom = frame.input().zoom;
  const ImVec2 end(menu->DC.CursorPosPrevLine.x, pos.y + menu->DC.PrevLineSize.y);
  node.id = id;
  node.parent = menu->ID;
  node.rect = {{pos.x * zoom, pos.y * zoom}, {end.x * zoom, end.y * zoom}};
  // The recorded states describe the sub-menu's window, so they are dropped; selected stands for
  // an open entry.
  node.states = {};
  node.states.selected = true;
  return true;
}

bool menu_item(Frame &frame, const char *label, const char *shortcut, bool selected,
               bool enabled) {
  bool clicked = ImGui::MenuItem(label, shortcut, selected, enabled);
  WidgetNode &node = record_last_item(frame, Role::MenuItem, label);
  // A disabled entry does not ask for its request, so it can't be clicked that way.
  clicked = (enabled && clicked_by_request(frame, node.id)) || clicked;
  node.states.clicked = clicked;
  node.states.selected = selected;
  node.states.disabled = !enabled;
  if (shortcut)
    node.text = shortcut;
  node.actions = action_bit(AccessAction::Click);
  return clicked;
}

bool splitter(Frame &frame, const char *label, Orientation orientation, float &size,
              float minimum, float maximum, float step, Vec2 bar_size) {
  const float before = size;
  ImGui::InvisibleButton(label, ImVec2(bar_size.x, bar_size.y));
  WidgetNode &node = record_last_item(frame, Role::Splitter, label);
  // Vertical orientation follows the pointer's y: moving it 5 down adds 5 to size. The delta
  // covers one frame, so size builds up over the drag.
  if (ImGui::IsItemActive()) {
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    size += orientation == Orientation::Vertical ? delta.y : delta.x;
  }
  if (ImGui::IsItemHovered() || ImGui::IsItemActive())
    ImGui::SetMouseCursor(orientation == Orientation::Vertical ? ImGuiMouseCursor_ResizeNS
                                                               : ImGuiMouseCursor_ResizeEW);
  if (auto request = frame.take_access_request(node.id)) {
    if (request->action == AccessAction::Increment)
      size += step;
    if (request->action == AccessAction::Decrement)
      size -= step;
    if (request->action == AccessAction::SetValue)
      size = static_cast<float>(request->value);
  }
  // Drag and request share one limit: from 200 in a range of 100 to 300, SetValue 500 gives 300.
  size = std::clamp(size, minimum, maximum);
  node.orientation = orientation;
  node.value = WidgetValue{size, minimum, maximum, step};
  node.actions = action_bit(AccessAction::Increment) | action_bit(AccessAction::Decrement) |
                 action_bit(AccessAction::SetValue);
  // Compared after clamping, so pushing against a limit reports no change, while a size that came
  // in out of range reports one.
  return size != before;
}

bool begin_scroll_area(Frame &frame, const char *label, Vec2 size, float step) {
  // The region's id is its label's in the enclosing window, as the toolkit makes it.
  auto request = frame.take_access_request(ImGui::GetID(label));
  // The caller must call end_scroll_area even when this is false, since BeginChild always needs
  // its EndChild.
  const bool shown = ImGui::BeginChild(label, ImVec2(size.x, size.y));
  if (request) {
    float y = ImGui::GetScrollY();
    if (request->action == AccessAction::Increment)
      y += step;
    if (request->action == AccessAction::Decrement)
      y -= step;
    if (request->action == AccessAction::SetValue)
      y = static_cast<float>(request->value);
    // After BeginChild the scroll calls act on the region: offset 30 less a step of 50 is clamped
    // from -20 to 0.
    ImGui::SetScrollY(std::clamp(y, 0.0f, ImGui::GetScrollMaxY()));
  }
  return shown;
}

void end_scroll_area(Frame &frame, const char *label, float step) {
  // Read before EndChild, after which these calls would answer for the enclosing window.
  const float y = ImGui::GetScrollY();
  const float max_y = ImGui::GetScrollMaxY();
  ImGui::EndChild();
  // The label must be the one given to begin_scroll_area: in the enclosing window's scope it gives
  // the same id, under which that function looks up requests.
  const ImGuiID id = ImGui::GetID(label);
  WidgetNode &node = record_last_item(frame, Role::ScrollArea, label);
  node.id = id;
  node.orientation = Orientation::Vertical;
  node.value = WidgetValue{y, 0, max_y, step};
  node.actions = action_bit(AccessAction::Increment) | action_bit(AccessAction::Decrement) |
                 action_bit(AccessAction::SetValue);
}

} // namespace folvex_platform::window::widgets
