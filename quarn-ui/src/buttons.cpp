/*
 * Draws an icon button in immediate mode and reports what the user did with it. IconButton::show
 * rejects unusable sizes, then press_item claims the layout space, runs the toolkit's press logic
 * and records the accessibility node. The held and hovered flags that come back choose the look.
 * Fill, outline, icon and focus ring follow in that order, because each is painted over the one
 * before.
 */
#include "folvex/quarn-ui/buttons.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/platform/window_widgets.h"

namespace quarn_ui::buttons {
namespace {

namespace w = folvex_platform::window;

bool usable_side(float v) { return std::isfinite(v) && v > 0 && v <= max_button_side; }

float corner(const IconButtonStyle& style) {
  // The toolkit rounds all corners alike: the largest requested radius wins.
  return static_cast<float>(*std::ranges::max_element(style.radius));
}

// An outline drawn inside the edge of r.
void inner_outline(ImDrawList* dl, ImVec2 min, ImVec2 max, float radius, float width, Rgba c) {
  // AddRect centres the stroke on its path, so the path moves in by half the width: a 4-point
  // stroke on an edge at 0 runs along 2 and covers 0 to 4. The radius shrinks by the same half.
  const float half = width / 2;
  dl->AddRect(ImVec2(min.x + half, min.y + half), ImVec2(max.x - half, max.y - half),
              packed_straight(c), std::max(0.0f, radius - half), 0, width);
}

}  // namespace

// Selected outranks the rest, so a selected button keeps its look while pressed or hovered. A held
// button whose style has no pressed look falls through to Hovered, or to Normal once the pointer
// leaves it.
Look pick_look(const IconButtonStyle& style, bool selected, bool held, bool hovered) {
  if (selected) return Look::Selected;
  if (style.pressed_look && held) return Look::Pressed;
  if (hovered) return Look::Hovered;
  return Look::Normal;
}

Pressed press_item(Frame& frame, std::uint32_t id, Vec2 size, w::Role role, std::string_view label) {
  Pressed out;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return out;
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  // The space is claimed before the clip test, so a button scrolled out of view keeps its place in
  // the layout. out.node then stays null, which callers must check.
  ImGui::ItemSize(bb);
  if (!ImGui::ItemAdd(bb, id)) return out;
  Response& r = out.response;
  r.allocated = true;
  bool hovered = false, held = false;
  r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  out.node = &w::widgets::record_last_item(frame, role, label);
  if (auto request = frame.take_access_request(out.node->id);
      request && request->action == w::AccessAction::Click) {
    r.clicked = true;
  }
  // Set after the access request is taken, so that an accessibility click is recorded like a mouse
  // click.
  out.node->states.clicked = r.clicked;
  out.node->states.hovered = hovered;
  out.node->actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  r.rect = {{bb.Min.x, bb.Min.y}, {bb.Max.x, bb.Max.y}};
  r.hovered = hovered;
  r.active = held;
  r.focused = ImGui::IsItemFocused();
  return out;
}

Response IconButton::show(Frame& frame, IconPainter& painter) const {
  if (!usable_side(size.x) || !usable_side(size.y)) return {};
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return {};
  // GetID needs a terminated string, which a string_view does not promise. Two buttons with the
  // same label in one id scope would share an id.
  const std::string key(label);
  Pressed pressed = press_item(frame, window->GetID(key.c_str()), size, w::Role::Button, label);
  if (!pressed.node) return pressed.response;
  pressed.node->states.selected = selected;
  const Response out = pressed.response;
  const bool held = out.active, hovered = out.hovered;
  const ImRect bb(ImVec2(out.rect.min.x, out.rect.min.y), ImVec2(out.rect.max.x, out.rect.max.y));

  ImDrawList* dl = window->DrawList;
  const StateLook& look =
      style.looks[static_cast<std::size_t>(pick_look(style, selected, held, hovered))];
  const float radius = corner(style);
  // At most half the shorter side, so the inset rectangles cannot invert: a width of 8 on a 20 by
  // 10 button becomes 5.
  const float outline = std::min(look.outline_width, std::min(size.x, size.y) / 2);
  const bool draw_outline = outline > 0 && !look.outline.transparent();
  if (one_shape && draw_outline) {
    // One shape: the fill inset by the outline, then the outline, without a seam between them.
    if (!look.fill.transparent()) {
      dl->AddRectFilled(ImVec2(bb.Min.x + outline, bb.Min.y + outline),
                        ImVec2(bb.Max.x - outline, bb.Max.y - outline), packed_straight(look.fill),
                        std::max(0.0f, radius - outline));
    }
    inner_outline(dl, bb.Min, bb.Max, radius, outline, look.outline);
  } else {
    if (!look.fill.transparent()) dl->AddRectFilled(bb.Min, bb.Max, packed_straight(look.fill), radius);
    if (draw_outline) inner_outline(dl, bb.Min, bb.Max, radius, outline, look.outline);
  }
  painter.paint(frame, out.rect, look.icon);

  // The ring shows keyboard focus only: the toolkit keeps a focused item while the mouse is
  // used too, and hides its own highlight then.
  if (out.focused && !GImGui->NavDisableHighlight && size.x > 4 && size.y > 4) {
    const ImVec2 min(bb.Min.x + 2, bb.Min.y + 2), max(bb.Max.x - 2, bb.Max.y - 2);
    const float width = std::min(style.focus_width, std::min(max.x - min.x, max.y - min.y) / 2);
    if (width > 0 && !style.focus.transparent()) inner_outline(dl, min, max, radius, width, style.focus);
  }
  return out;
}

}  // namespace quarn_ui::buttons
