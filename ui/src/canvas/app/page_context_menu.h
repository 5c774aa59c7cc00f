#pragma once
// The context menu of the pages: opened at the pointer by a secondary click on the document
// area, drawn each frame while open, its request carried out in the same frame.
namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::canvas {

struct DocView;

// Whether the menu is open (the pages' hover texts rest meanwhile).
bool page_context_menu_open();
// Whether this frame's keys belong to the menu: it is open, or was when the last frame ended
// (an Escape that closed it this frame).
bool page_context_menu_had_keys();
// `opened`: the area took a secondary click this frame.
void page_context_menu(FolvexApp& app, DocView& view, folvex_platform::window::Frame& frame,
                       bool opened);

}  // namespace folvex_ui::canvas
