// Middle-button drag scrolling: the frame's middle-button events, whether a press lies on the
// canvas's own layer, and the drag's course from frame to frame.
#include "folvex/ui/canvas/autoscroll.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "folvex/platform/window_cursors.h"
#include "folvex/platform/window_frame.h"

namespace folvex_ui::autoscroll {

namespace {

namespace w = folvex_platform::window;

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The topmost window of last frame whose clipped outer rectangle holds `p` and that takes
// pointer input: what a press there reaches first (popups, menus and floating bars included).
const ImGuiWindow* topmost_at(Vec2 p) {
  const ImGuiContext& g = *GImGui;
  for (int i = g.Windows.Size - 1; i >= 0; --i) {
    const ImGuiWindow* win = g.Windows[i];
    if (!win->WasActive || win->Hidden || (win->Flags & ImGuiWindowFlags_NoMouseInputs)) continue;
    if (win->OuterRectClipped.Contains(ImVec2(p.x, p.y))) return win;
  }
  return nullptr;
}

// The child window `id` of the current window as the toolkit names it.
const ImGuiWindow* child_window(std::string_view id) {
  const ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const std::string name(id);
  const ImGuiID child = ImGui::GetID(name.c_str());
  return ImGui::FindWindowByName(fmt::format("{}/{}_{:08X}", parent->Name, name, child).c_str());
}

}  // namespace

Vec2 AutoScroll::step(const MiddleInput& in) {
  running = in.pressed || in.released || in.down || active;
  if (!in.focused) {
    active = false;
    last = {};
    return {};
  }
  if (!active && in.pressed && !in.text_focus && in.on_canvas) {
    active = true;
    last = *in.pressed;
  }
  if (!active || !in.pointer) return {};
  active = in.down;
  const Vec2 d{in.pointer->x - last.x, in.pointer->y - last.y};
  last = *in.pointer;
  return finite(d) ? d : Vec2{};
}

Vec2 AutoScroll::update(w::Frame& frame, Rect canvas, std::string_view layer) {
  const ImGuiIO& io = ImGui::GetIO();
  MiddleInput in;
  if (ImGui::IsMousePosValid() && finite({io.MousePos.x, io.MousePos.y}))
    in.pointer = Vec2{io.MousePos.x, io.MousePos.y};
  for (const w::InputEvent& e : frame.input().events) {
    if (e.kind != w::InputEvent::Kind::PointerButton || e.button != w::PointerButton::Middle)
      continue;
    if (e.pressed && !in.pressed && finite({e.pos.x, e.pos.y})) in.pressed = Vec2{e.pos.x, e.pos.y};
    if (!e.pressed) in.released = true;
  }
  in.down = io.MouseDown[ImGuiMouseButton_Middle];
  in.focused = frame.input().focused;
  in.text_focus = io.WantTextInput;
  if (in.pressed) {
    const ImGuiWindow* here = ImGui::GetCurrentWindow();
    const ImRect clip = here->ClipRect;
    const Rect region{std::max(canvas.x0, clip.Min.x), std::max(canvas.y0, clip.Min.y),
                      std::min(canvas.x1, clip.Max.x), std::min(canvas.y1, clip.Max.y)};
    const ImGuiWindow* own = layer.empty() ? here : child_window(layer);
    // The canvas's layer of its first frame does not exist yet: its parent stands for it.
    if (!own) own = here;
    const ImGuiWindow* top = topmost_at(*in.pressed);
    in.on_canvas = region.contains(*in.pressed) && top == own;
  }
  return step(in);
}

void AutoScroll::paint() const {
  if (active) ImGui::SetMouseCursor(folvex_platform::window::cursor_grabbing);
}

}  // namespace folvex_ui::autoscroll
