#pragma once
// The sign dialog's shared pieces: its text fields, the button row's right end, the red error
// line, the busy line while the ID worker runs, "Browse…", and the preview's text lines.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/sign_ui/signing.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::sign_ui::parts {

constexpr float preview_height = 96;

// A one-line field `width` wide named `label` in the tree, with a hint while empty, hidden
// characters for a password, at most `max_chars` characters (0: any). True when Enter ended it.
bool field(folvex_platform::window::Frame& frame, std::string_view label, std::string& text,
           float width, std::string_view hint, bool password, std::size_t max_chars = 0);
// The primary button (`english`, enabled or not) and "Cancel" at the right end of the row; the
// primary one runs `pressed`, Cancel sets `close`. Nothing reacts while the row is disabled.
void right_buttons(folvex_platform::window::Frame& frame, std::string_view english, bool enabled,
                   bool& close, const std::function<void()>& pressed);
// The draft's error in red when present and not empty; the busy line instead while the
// worker runs.
void error_line(folvex_platform::window::Frame& frame, const SignDraft& draft);
// "Opening the digital ID…" or "Creating the digital ID…".
void busy_line(folvex_platform::window::Frame& frame, IdWork work);
// The file dialog of "Browse…": its path goes to the form while the same opening is open.
void browse(FolvexApp& app, std::uint64_t opening);
// The preview's small lines in order, as the switches and texts choose them (untranslated).
std::vector<std::string> preview_lines(const SignDraft& draft, std::string_view name);

}  // namespace folvex_ui::sign_ui::parts
