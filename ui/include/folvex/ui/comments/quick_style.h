#pragma once
// The quick bar's style controls of the active comment tool: which controls a tool shows, the
// values its sliders and pop-ups store, and the column that draws them. They edit the tool's
// default style in CommentPrefs, never a comment already on the page.
#include <optional>

#include "folvex/ui/comments/prefs.h"
#include "folvex/ui/comments/swatches.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::comments {

// Tools that draw closed shapes: only they show the fill button and keep a fill.
bool fill_tool(CommentTool tool);
// Tools that draw lines: they show the line-thickness button.
bool drawing_tool(CommentTool tool);

// The opacity slider runs over whole percents in steps of 5, the thickness slider over points
// in steps of 0.5.
constexpr float opacity_slider_min = 10, opacity_slider_max = 100, opacity_slider_step = 5;
constexpr float width_slider_step = 0.5f;

// Where the opacity slider starts: the opacity in percent, rounded half away from zero.
float opacity_percent(double opacity);
// A slider value brought onto its steps within its range.
float on_steps(float value, float minimum, float maximum, float step);
// What a slider percent stores: percent / 100 within min_opacity..max_opacity; a value that is
// not finite stores 1.
double stored_opacity(double percent);
// What the thickness slider stores: the points within min_width..max_width.
double stored_width(double points);
// The style after a fill pop-up's answer: "no fill" clears it; a colour is kept (each channel
// within 0..1) only for a fill tool and only when all channels are finite, else the fill is
// cleared; nothing chosen changes nothing.
void apply_fill(ToolStyle& style, CommentTool tool, const FillChoice& choice);

// The pin, colour, fill, opacity and line-thickness controls of `tool`, top to bottom in the
// quick bar's column at the cursor. A tool without a style entry shows the fallback style and
// ignores style changes; the pin toggles keep_tool in any case.
void quick_bar_controls(folvex_platform::window::Frame& frame, CommentTool tool,
                        CommentPrefs& prefs);

}  // namespace folvex_ui::comments
