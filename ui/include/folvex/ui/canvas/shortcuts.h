#pragma once
// The keys of the page view: find, view rotation, zoom and fit, stepping through matches, the
// page history, copying the selected text, Escape, and paging and scrolling.
#include <array>
#include <optional>
#include <string>

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::canvas {

struct DocView;

// Zoom factors the zoom keys step through.
inline constexpr std::array<float, 17> zoom_presets{0.10f, 0.25f, 0.33f, 0.50f, 0.66f, 0.75f,
                                                    1.00f, 1.25f, 1.50f, 2.00f, 3.00f, 4.00f,
                                                    6.00f, 8.00f, 12.00f, 16.00f, 32.00f};

// Runs once a frame for the active view. `text_focus`: a text field has keyboard focus.
// Returns the text to put on the clipboard when this frame asked to copy and text is selected.
std::optional<std::string> shortcuts(DocView& view, folvex_platform::window::Frame& frame,
                                     bool text_focus);

// The find state with an empty query when there is none, its field asking for focus.
void open_find(DocView& view);
// The next or previous match made current and shown; nothing without matches.
void step_match(DocView& view, bool next);

}  // namespace folvex_ui::canvas
