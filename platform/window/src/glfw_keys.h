#pragma once
#include "folvex/platform/window_input.h"

namespace folvex_platform::window {

// The binding's key for a GLFW key code (Key::None for keys it does not know).
Key key_from_glfw(int code);
Modifiers modifiers_from_glfw(int mods);

} // namespace folvex_platform::window
