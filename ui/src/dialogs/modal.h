#pragma once
// The shared modal window of the dialog hub: the toolkit's modal container centred in the
// window, the 20 × 18-point padding and the black backdrop at alpha 100. The hub begins each
// pending modal inside the one below it, so the topmost is the innermost; only the topmost is
// asked whether it wants to close.
#include <string_view>

#include "folvex/platform/window_frame.h"

namespace folvex_ui::dialogs::modal {

inline constexpr float pad_x = 20, pad_y = 18;

// Opens the modal named `id` when it is not open yet and begins it at `width` points, no
// taller than the window allows. False when the toolkit did not begin it (nothing to end then).
bool begin(const char* id, float width);
// Inside the topmost modal: Escape (consumed) or a click on the backdrop, unless one of the
// modal's own pop-ups is open, or was in the last frame (its closing click is not the modal's).
bool asked_to_close(folvex_platform::window::Frame& frame);
// Ends a begun modal, closing it first when asked.
void end(bool close);

// The screen x of the modal's content right edge.
float content_right();
// An icon of the white set (or the fallback square) fitted to 22 points in the accent colour,
// then the heading beside it, wrapped at `right` when given; `hover`, when not empty, is shown
// as its tooltip and recorded as its hover text.
void icon_heading(folvex_platform::window::Frame& frame, std::string_view icon,
                  std::string_view heading, float size, float right = 0,
                  std::string_view hover = {});

}  // namespace folvex_ui::dialogs::modal
