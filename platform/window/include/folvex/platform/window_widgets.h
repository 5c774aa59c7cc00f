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
bool slider(Frame &frame, const char *label, float &value, float minimum, float maximum,
            float step);

// Records the toolkit's last item as a node (for widgets drawn without a wrapper). Items
// without an id of their own (text) get one made from the window's id and the label.
WidgetNode &record_last_item(Frame &frame, Role role, std::string_view label);

} // namespace folvex_platform::window::widgets
