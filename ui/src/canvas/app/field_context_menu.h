#pragma once
// The form-preparation part of the pages' context menu: arranging, properties, duplicating and
// deleting the selected fields.
namespace folvex_platform::window {
class Frame;
}
namespace folvex_engine {
struct Document;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::canvas {

struct DocView;

// Draws the entries inside the open menu; `doc` is the view's document.
void field_context_menu(FolvexApp& app, DocView& view, folvex_platform::window::Frame& frame,
                        const folvex_engine::Document& doc);

}  // namespace folvex_ui::canvas
