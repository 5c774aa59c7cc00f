#pragma once
// The steps of the per-frame logic that live in files of their own.
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"

namespace folvex_ui::frame_steps {

using folvex_platform::window::Frame;

// Language, fonts, theme, interface zoom and wheel speed.
void set_language(const FolvexApp& app);
void fonts(FolvexApp& app, Frame& frame);
// At the end of the drawing: bakes the sizes and characters the frame lacked, drawing it again.
void complete_fonts(FolvexApp& app, Frame& frame);
void theme_choice(FolvexApp& app, Frame& frame);
void interface_zoom(FolvexApp& app, Frame& frame);
// Files dropped on the window and the organiser grid's waiting drop.
void grid_drop(FolvexApp& app, Frame& frame);
void dropped_files(FolvexApp& app, Frame& frame);
// The automation channel's requests and waiting replies.
void automation(FolvexApp& app, Frame& frame);
// Answers the waiting screenshot request this read-back was made for; false when none waits.
bool screenshot_drawn(FolvexApp& app, std::uint64_t user_data,
                      const folvex_platform::window::Image& image);
// The keys of the frame: the save prompt's while a close is pending, the shortcuts otherwise.
void keys(FolvexApp& app, Frame& frame);
// Shortcuts held back while a form value was typed, run after the queued edits.
void run_deferred(FolvexApp& app, std::vector<PendingCommand> taken);

}  // namespace folvex_ui::frame_steps
