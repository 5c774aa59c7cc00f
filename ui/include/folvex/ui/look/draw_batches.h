#pragma once
// A list's draw commands gathered by texture: each card or row of a list switches between the
// plain text (and fills), the heavier font and the icons, and each switch is a draw call of its
// own.
#include <imgui.h>

namespace folvex_ui::theme {

// Where the commands to gather begin: a fresh command, so that nothing drawn before is moved.
int batch_start(ImDrawList& dl);

// Reorders the commands from `first` on by texture, in the order each texture first appears,
// keeping the order within a texture, and joins the neighbours that then share their state.
// Only for drawing whose pieces of different textures do not overlap one another in a way
// their order matters (backgrounds before what lies on them stay so: the plain texture comes
// first). A list holding callbacks or open channels is left as it is.
void batch_by_texture(ImDrawList& dl, int first);

}  // namespace folvex_ui::theme
