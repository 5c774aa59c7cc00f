#pragma once
// The two floating notices at the bottom centre of the window, in inverted colours: the toast
// (one short message for 3.5 s) and the progress notice of a long job.
#include <chrono>
#include <optional>
#include <string>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::widgets {

using folvex_platform::window::Frame;

inline constexpr double toast_seconds = 3.5;
// The progress notice's bar moves on once a step and asks for a frame a step later.
inline constexpr std::chrono::milliseconds progress_step{33};

// The application's toast slot: a text and the input time it was first shown (0: not yet).
struct ToastSlot {
  std::string text;
  double shown_at = 0;
};

// The progress record of one job.
struct ProgressRecord {
  std::string text;  // already translated
  float fraction = 0;
  bool cancellable = false;
};

// Draws the slot's toast and empties the slot when its time is over. progress_present: the
// shell's progress notice is on screen this frame (the toast then sits above it).
void toast(Frame& frame, std::optional<ToastSlot>& slot, bool progress_present);

// Draws the progress notice; true when Cancel was clicked this frame. Its label's value is the
// bar's filled share, and the percentage it shows is a label of its own after it.
bool progress_notice(Frame& frame, const theme::Tokens& tokens, const ProgressRecord& record);
// No progress notice this frame: the next one's bar starts from its own value.
void progress_notice_gone();

// The last height the progress notice stored (points; 0 before any).
float notice_height();

}  // namespace folvex_ui::widgets
