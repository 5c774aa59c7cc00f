// The wheel speed and its push into the toolkit.
#include "folvex/ui/look/scroll_speed.h"

#include "folvex/platform/window_frame.h"

namespace folvex_ui::scroll_speed {

namespace {

// Adapts a window frame to Target, so the comparison in set_line_speed works on the interface
// alone. It keeps a reference, so it must not outlive the frame; the overload below makes one on
// the stack for a single call.
class FrameTarget final : public Target {
 public:
  explicit FrameTarget(folvex_platform::window::Frame& frame) : frame_(frame) {}
  float points_per_line() const override { return frame_.input().points_per_wheel_line; }
  void set_points_per_line(float points) override { frame_.set_points_per_wheel_line(points); }

 private:
  folvex_platform::window::Frame& frame_;
};

}  // namespace

float points_per_line(ScrollSpeed speed) {
  switch (speed) {
    case ScrollSpeed::Slow: return 20;
    case ScrollSpeed::Normal: return 40;
    case ScrollSpeed::Fast: return 80;
  }
  // Reached only by a value outside the three enumerators, which then scrolls as Normal does.
  return 40;
}

std::string_view name(ScrollSpeed speed) {
  switch (speed) {
    case ScrollSpeed::Slow: return "slow";
    case ScrollSpeed::Normal: return "normal";
    case ScrollSpeed::Fast: return "fast";
  }
  return "normal";
}

// Compares against name(), so the spellings stay in one place. The match is exact: "fast" gives
// Fast, "Fast" gives nullopt.
std::optional<ScrollSpeed> from_name(std::string_view text) {
  for (const auto s : {ScrollSpeed::Slow, ScrollSpeed::Normal, ScrollSpeed::Fast}) {
    if (name(s) == text) return s;
  }
  return std::nullopt;
}

void set_line_speed(ScrollSpeed speed, Target& target) {
  const float points = points_per_line(speed);
  // 20, 40 and 80 are exact in a float, so plain inequality needs no tolerance.
  if (target.points_per_line() != points) target.set_points_per_line(points);
}

void set_line_speed(ScrollSpeed speed, folvex_platform::window::Frame& frame) {
  FrameTarget target(frame);
  set_line_speed(speed, target);
}

}  // namespace folvex_ui::scroll_speed
