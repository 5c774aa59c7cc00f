#pragma once
// The document area: one frame of the active tab's page view inside the canvas panel. Lays the
// pages out, applies fit, zoom, wheel scrolling and flipping and the scroll targets, runs the
// page body in a scroll area of its own per document, and leaves the frame's wanted renders in
// the view for the end of the frame.
#include <cstddef>

#include "folvex/ui/canvas/page_xform.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::canvas {

class TextureMaker;

// `view` indexes the application's views (the active tab). Draws at the current cursor of the
// toolkit window it is called in, filling the space left.
void document_area(FolvexApp& app, std::size_t view, folvex_platform::window::Frame& frame,
                   TextureMaker& textures);

// Where the quick bar floats over the canvas, its frame included, for the tool now active.
Rect quick_bar_frame(const FolvexApp& app, const Rect& canvas);

}  // namespace folvex_ui::canvas
