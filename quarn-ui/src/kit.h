#pragma once
// The toolkit as the dock area uses it: widgets with a stable id, a rectangle and a sense that
// record their node in the widget tree; painting in our types; key and pointer state.
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_tree.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/quarn-ui/layout/geometry.h"

namespace quarn_ui::kit {

namespace w = folvex_platform::window;
using layout::geometry::Rect;
using layout::geometry::Vec2;

struct Sense {
  bool click = false;
  bool drag = false;
  bool focus = false;
};

struct Hit {
  bool hovered = false;
  bool clicked = false;    // primary click, keyboard or accessibility activation
  bool secondary = false;  // secondary click released over it
  bool drag_started = false;
  bool dragged = false;  // held with the primary button
  bool focused = false;     // has keyboard focus: takes its keys
  bool focus_shown = false;  // and the user is using the keyboard: draw the focus
  bool enabled = true;
  w::WidgetNode* node = nullptr;
};

// One widget over rect (already within the clip). An empty or unusable rect makes a zero-size
// widget at the cursor that reacts to nothing.
Hit interact(w::Frame& frame, ImGuiID id, Rect rect, Sense sense, w::Role role,
             std::string_view label);

inline ImVec2 im(Vec2 v) { return {v.x, v.y}; }
inline Vec2 ours(ImVec2 v) { return {v.x, v.y}; }
Rect intersect(Rect a, Rect b);
Rect clip_rect();  // the current window's clip rectangle

void fill(ImDrawList* dl, Rect r, Rgba c);
// The outline lies inside r: the path runs half a width in from the edge.
void stroke_inside(ImDrawList* dl, Rect r, float width, Rgba c);
void line(ImDrawList* dl, Vec2 a, Vec2 b, float width, Rgba c);
ImFont* font_of(ImFont* face);
Vec2 text_size(ImFont* face, float size, std::string_view text);
void text(ImDrawList* dl, ImFont* face, float size, Vec2 pos, Rgba c, std::string_view text);
// Text centred in r, clipped to clip.
void text_centred(ImDrawList* dl, ImFont* face, float size, Rect r, Rect clip, Rgba c,
                  std::string_view text);

Rgba from_toolkit(ImGuiCol col);
std::optional<Vec2> pointer();  // none when the toolkit has no position
Rect viewport_rect();

// Takes every press of the key this frame; true when there was one.
bool take_presses(w::Frame& frame, w::Key key);
// Keeps keyboard navigation from leaving the focused widget this frame, for moves along the
// named axes.
void hold_navigation(bool sideways, bool up_down);

}  // namespace quarn_ui::kit
