#pragma once
// The Home page: the welcome, the contact card, the recommended tools, the pinned folders with
// their newest PDFs, the recent files and the privacy note. Drawn anew each frame.
#include <cstdint>
#include <string>

#include "folvex/platform/window_input.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::home {

// Draws the page into `region` of the current window and carries out its clicks.
void show(FolvexApp& app, folvex_platform::window::Frame& frame,
          folvex_platform::window::Rect region);

// "1023 bytes", "1.5 KB", "5120.0 MB".
std::string size_text(std::uint64_t bytes);

// The recommended groups, in tile order.
inline constexpr std::string_view recommended[] = {"organize", "comment", "form", "edit",
                                                   "protect"};

}  // namespace folvex_ui::home

namespace folvex_ui::folders_ui {

// The "Folders" section: pinned folders with their newest PDFs; carries out its clicks after
// the last folder.
void section(folvex_platform::window::Frame& frame, FolvexApp& app);

}  // namespace folvex_ui::folders_ui
