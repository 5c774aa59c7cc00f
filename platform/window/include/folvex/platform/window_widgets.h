#pragma once
// Widget wrappers: each draws one toolkit widget and records its node in the frame's widget
// tree; accessibility requests to the widget's id act on it in the frame they are applied.
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"

namespace folvex_platform::window::widgets {

bool button(Frame &frame, const char *label, Vec2 size = {});
bool checkbox(Frame &frame, const char *label, bool &value);
// A one-line text field; a password field hides its text on screen and in the tree.
bool text_input(Frame &frame, const char *label, std::string &text, bool password = false);
void label(Frame &frame, std::string_view text);
// `format` is the toolkit's printf-style text of the value.
bool slider(Frame &frame, const char *label, float &value, float minimum, float maximum,
            float step, const char *format = "%.3f");

// A tab of the current tab bar; true while its page shows (then call ImGui::EndTabItem). A click
// request selects it.
bool begin_tab(Frame &frame, const char *label);
// A cascading sub-menu entry of the menu open now; true while its sub-menu is open (then call
// ImGui::EndMenu). Its node belongs to the enclosing menu also while the sub-menu is open; a
// disabled entry is greyed and never opens.
bool begin_menu(Frame &frame, const char *label, bool enabled = true);
// A menu item; a click request activates it.
bool menu_item(Frame &frame, const char *label, const char *shortcut = nullptr,
               bool selected = false, bool enabled = true);
// A bar dragged along `orientation` that moves `size` within [minimum, maximum]; increment and
// decrement requests move it by `step`. True when the size changed.
bool splitter(Frame &frame, const char *label, Orientation orientation, float &size,
              float minimum, float maximum, float step, Vec2 bar_size);
// A scrolled region: draw its content between begin and end (end always, whatever begin says).
// Its node's value is the vertical scroll; increment and decrement requests scroll by `step`.
bool begin_scroll_area(Frame &frame, const char *label, Vec2 size, float step = 40);
void end_scroll_area(Frame &frame, const char *label, float step = 40);

// Records the toolkit's last item as a node (for widgets drawn without a wrapper). Items
// without an id of their own (text) get one made from the window's id and the label.
WidgetNode &record_last_item(Frame &frame, Role role, std::string_view label);

} // namespace folvex_platform::window::widgets
