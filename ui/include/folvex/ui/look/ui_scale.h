#pragma once
// The interface size: its text form for the command line and the automation channel, the zoom
// factor it gives on a display, and the per-frame push of that factor into the toolkit.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::ui_scale {

// Sizes outside this range (pixels per point) are refused or read as automatic.
constexpr float min_size = 0.5f;
constexpr float max_size = 3.0f;

// none: automatic (follow the display).
using Size = std::optional<float>;

// " AUTO " is automatic; "125", "125%", "125 %" and "125%%" are 1.25. The error is the
// option's message ("ui-scale must be auto or a percentage, not {}", "ui-scale must be between
// 50% and 300%"). Independent of the locale.
std::expected<Size, std::string> parse(std::string_view text);

// A stored or given size kept only when finite and within min_size..max_size.
Size checked(std::optional<double> value);

// The zoom factor above the display's own density: a fixed size over the display's native
// pixels per point (1 when that is not a positive normal number); automatic: the automatic
// factor when finite and within min_size..max_size, else 1.
float zoom_factor(Size size, float automatic_factor, float native_pixels_per_point);

// What sync touches of the toolkit (a seam for counting writes in tests).
class Target {
public:
  virtual ~Target() = default;
  virtual float current_zoom() const = 0;
  virtual void set_pending_zoom(float zoom) = 0; // applied at the next frame's start
  virtual void request_redraw() = 0;
  virtual void disable_keyboard_zoom() = 0; // the toolkit's own Ctrl+wheel font scaling
};

// Pushes `zoom` when it differs from the last applied one: the first call switches the
// toolkit's keyboard zoom off; a zoom unlike the toolkit's current one is set as the pending
// zoom with a redraw. `last_applied` is the caller's memory across frames.
void sync(Target &target, std::optional<float> &last_applied, float zoom);
void sync(folvex_platform::window::Frame &frame, std::optional<float> &last_applied, float zoom);

} // namespace folvex_ui::ui_scale
