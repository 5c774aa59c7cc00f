#pragma once
#include "folvex/platform/window_input.h"

namespace folvex_platform::window {

// The binding's key for a GLFW key code (Key::None for keys it does not know).
Key key_from_glfw(int code);
Modifiers modifiers_from_glfw(int mods);
// The key the layout names `name` (what glfwGetKeyName reports for the key's position) when it
// is "+", "=" or "-": GLFW codes are positions, so "+" sits on Equals in one layout and on
// RightBracket in another. Any other key keeps its position's meaning.
Key logical_key(Key positional, const char *name);

} // namespace folvex_platform::window
