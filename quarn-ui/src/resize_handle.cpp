// The divider widget of splits and stacks.
#include <algorithm>
#include <cmath>

#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/layout/resize.h"
#include "kit.h"

namespace quarn_ui::layout::resize {

namespace w = folvex_platform::window;

namespace {

bool finite_rect(const Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) &&
         std::isfinite(r.max.y);
}

}  // namespace

HandleResponse ResizeHandle::show(Frame& frame) const {
  HandleResponse out;
  const bool across = axis == SplitAxis::Horizontal;
  const Rect grab = across ? Rect{{rect.min.x - margin, rect.min.y}, {rect.max.x + margin, rect.max.y}}
                           : Rect{{rect.min.x, rect.min.y - margin}, {rect.max.x, rect.max.y + margin}};
  const bool valid = finite_rect(rect) && finite_rect(grab) && rect.width() > 0 &&
                     rect.height() > 0 && std::isfinite(margin) && margin >= 0 &&
                     margin <= max_margin && std::isfinite(step) && step > 0 &&
                     (!value || (std::isfinite(value->current) && std::isfinite(value->lowest) &&
                                 std::isfinite(value->highest) && value->lowest <= value->highest));
  const kit::Hit hit = kit::interact(frame, id, valid ? grab : geometry::empty_rect(),
                                     {false, valid, valid}, w::Role::Splitter, label);
  w::WidgetNode& node = *hit.node;
  node.orientation = across ? w::Orientation::Vertical : w::Orientation::Horizontal;
  if (!valid) {
    node.role = w::Role::Label;
    return out;
  }
  node.actions = w::action_bit(w::AccessAction::Focus);
  if (!hit.enabled) return out;
  float delta = 0;
  if (hit.dragged) delta += across ? ImGui::GetIO().MouseDelta.x : ImGui::GetIO().MouseDelta.y;
  if (hit.focused) {
    kit::hold_navigation(across, !across);
    const w::Key less = across ? w::Key::Left : w::Key::Up;
    const w::Key more = across ? w::Key::Right : w::Key::Down;
    if (kit::take_presses(frame, less)) delta -= step;
    if (kit::take_presses(frame, more)) delta += step;
  }
  if (auto request = frame.take_access_request(id)) {
    switch (request->action) {
      case w::AccessAction::Increment: delta += step; break;
      case w::AccessAction::Decrement: delta -= step; break;
      case w::AccessAction::SetValue:
        if (value && std::isfinite(request->value)) {
          const double v = std::clamp<double>(request->value, value->lowest, value->highest);
          delta = static_cast<float>(v - value->current);
        }
        break;
      case w::AccessAction::Focus:
        ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
        break;
      case w::AccessAction::Click: break;
    }
  }
  if (!std::isfinite(delta)) delta = 0;
  node.actions |= w::action_bit(w::AccessAction::Increment) | w::action_bit(w::AccessAction::Decrement);
  if (value) {
    node.value = w::WidgetValue{value->current, value->lowest, value->highest, step};
    node.actions |= w::action_bit(w::AccessAction::SetValue);
  }
  out.hovered = hit.hovered;
  out.dragged = hit.dragged;
  out.focused = hit.focused;
  out.delta = delta;
  out.changed = delta != 0;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hit.dragged) {
    kit::fill(dl, rect, drag_colour);
  } else if (hit.focus_shown) {
    kit::fill(dl, rect, focus_colour);
  } else if (hit.hovered) {
    kit::fill(dl, rect, hover_colour);
  }
  if (hit.hovered || hit.dragged)
    ImGui::SetMouseCursor(across ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
  return out;
}

}  // namespace quarn_ui::layout::resize
