#pragma once
// Pointer shapes beyond the toolkit's own set. They are asked for like its own, with
// ImGui::SetMouseCursor, and the window shows them for that frame.

namespace folvex_platform::window {

// Numbered right after the toolkit's own cursors (ImGuiMouseCursor_COUNT is 9 in the version
// this build uses; the shell checks it).
enum ExtraCursor : int {
  cursor_crosshair = 9,  // picking a point or drawing an area
  cursor_grab,           // an open hand: something here can be dragged
  cursor_grabbing,       // a closed hand: dragging
  extra_cursor_end,
};

}  // namespace folvex_platform::window
