#include "kit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "folvex/platform/window_widgets.h"

namespace quarn_ui::kit {

using layout::geometry::usable;

Hit interact(w::Frame& frame, ImGuiID id, Rect rect, Sense sense, w::Role role,
             std::string_view label) {
  Hit hit;
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  const bool valid = usable(rect);
  const ImRect bb = valid ? ImRect(im(rect.min), im(rect.max))
                          : ImRect(window->DC.CursorPos, window->DC.CursorPos);
  const bool nav = valid && sense.focus;
  const bool shown = ImGui::ItemAdd(bb, id, nullptr, nav ? 0 : ImGuiItemFlags_NoNav);
  ImGui::KeepAliveID(id);  // a press held on the widget lasts while the widget is drawn
  hit.enabled = valid && (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
  hit.node = &w::widgets::record_last_item(frame, role, label);
  hit.node->id = id;
  hit.node->states.disabled = !hit.enabled;
  if (!valid || !hit.enabled) return hit;
  hit.focused = g.NavId == id;
  if (!shown || !(sense.click || sense.drag || sense.focus)) return hit;
  bool hovered = false, held = false;
  const bool pressed =
      ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
  // Whether this press already became a drag: a press that did is no click when released.
  const ImGuiID drag_key = ImHashStr("drag-started", 0, id);
  const bool was_dragging = frame.temp_memory(drag_key) != nullptr;
  if (held && sense.drag && !was_dragging && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    hit.drag_started = true;
    frame.set_temp_memory(drag_key, {});
  }
  if (!held && was_dragging) frame.clear_temp_memory(drag_key);
  hit.hovered = hovered;
  hit.dragged = held && (sense.drag || sense.click);
  hit.clicked = pressed && sense.click && !was_dragging && !hit.drag_started;
  hit.secondary = sense.click && ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                  ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup);
  hit.focused = g.NavId == id;
  hit.focus_shown = hit.focused && !g.NavDisableHighlight;
  hit.node->states.hovered = hovered;
  hit.node->states.active = held;
  hit.node->states.focused = hit.focused;
  return hit;
}

Rect intersect(Rect a, Rect b) {
  return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
          {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

Rect clip_rect() {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  return {ours(dl->GetClipRectMin()), ours(dl->GetClipRectMax())};
}

void fill(ImDrawList* dl, Rect r, Rgba c) {
  if (c.transparent()) return;
  dl->AddRectFilled(im(r.min), im(r.max), packed_straight(c));
}

void stroke_inside(ImDrawList* dl, Rect r, float width, Rgba c) {
  if (c.transparent() || !(width > 0)) return;
  // The toolkit already moves a rectangle's path half a point inwards.
  const float in = width / 2 - 0.5f;
  dl->AddRect(ImVec2(r.min.x + in, r.min.y + in), ImVec2(r.max.x - in, r.max.y - in),
              packed_straight(c), 0, 0, width);
}

void line(ImDrawList* dl, Vec2 a, Vec2 b, float width, Rgba c) {
  if (c.transparent() || !(width > 0)) return;
  dl->AddLine(im(a), im(b), packed_straight(c), width);
}

ImFont* font_of(ImFont* face) { return face ? face : ImGui::GetFont(); }

Vec2 text_size(ImFont* face, float size, std::string_view text) {
  if (text.empty()) return {0, 0};
  return ours(font_of(face)->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size()));
}

void text(ImDrawList* dl, ImFont* face, float size, Vec2 pos, Rgba c, std::string_view text) {
  if (text.empty()) return;
  dl->AddText(font_of(face), size, im(pos), packed_straight(c), text.data(),
              text.data() + text.size());
}

void text_centred(ImDrawList* dl, ImFont* face, float size, Rect r, Rect clip, Rgba c,
                  std::string_view s) {
  const Vec2 t = text_size(face, size, s);
  const Vec2 centre = r.center();
  dl->PushClipRect(im(clip.min), im(clip.max), true);
  // Whole points keep the glyphs on the pixel grid.
  text(dl, face, size, {std::floor(centre.x - t.x / 2), std::floor(centre.y - t.y / 2)}, c, s);
  dl->PopClipRect();
}

Rgba from_toolkit(ImGuiCol col) {
  const ImVec4 v = ImGui::GetStyleColorVec4(col);
  auto byte = [](float f) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
  };
  const float a = std::clamp(v.w, 0.0f, 1.0f);
  return {byte(v.x * a), byte(v.y * a), byte(v.z * a), byte(a)};
}

std::optional<Vec2> pointer() {
  if (!ImGui::IsMousePosValid()) return std::nullopt;
  const ImVec2 p = ImGui::GetIO().MousePos;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return ours(p);
}

Rect viewport_rect() {
  const ImGuiViewport* v = ImGui::GetMainViewport();
  return {ours(v->Pos), {v->Pos.x + v->Size.x, v->Pos.y + v->Size.y}};
}

bool take_presses(w::Frame& frame, w::Key key) {
  bool any = false;
  while (frame.consume_key(key)) any = true;
  return any;
}

void hold_navigation(bool sideways, bool up_down) {
  ImGuiContext& g = *GImGui;
  if (!g.NavMoveSubmitted && !g.NavMoveScoringItems) return;
  const bool across = g.NavMoveDir == ImGuiDir_Left || g.NavMoveDir == ImGuiDir_Right;
  const bool along = g.NavMoveDir == ImGuiDir_Up || g.NavMoveDir == ImGuiDir_Down;
  if ((across && sideways) || (along && up_down)) ImGui::NavMoveRequestCancel();
}

}  // namespace quarn_ui::kit
