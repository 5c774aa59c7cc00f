#pragma once
// The tool pane's part for an open line editor: the size list, the extras (underline, line
// spacing, character spacing, horizontal scale), and every change applied at once as "Edit text"
// while the field stays open.
namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}
namespace folvex_ui::edit_text_ui {
struct LineEditor;

// The size list of the format panel's sizes, over the editor's look.
bool size_row(folvex_platform::window::Frame& frame, LineEditor& editor);
// The underline, line spacing, character spacing and horizontal scale controls; true when one
// changed this frame.
bool extras_panel(folvex_platform::window::Frame& frame, LineEditor& editor);

// Draws both for the active view's open editor (nothing without one) and applies what differs
// from the document; on success the editor measures from the new values and takes the line's
// new box.
void line_pane(FolvexApp& app, folvex_platform::window::Frame& frame);

}  // namespace folvex_ui::edit_text_ui
