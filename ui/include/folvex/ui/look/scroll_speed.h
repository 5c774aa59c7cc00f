#pragma once
// The mouse wheel's speed: how far one wheel line scrolls, pushed into the toolkit each frame.
#include <cstdint>
#include <optional>
#include <string_view>

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::scroll_speed {

enum class ScrollSpeed : std::uint8_t { Slow, Normal, Fast };

// Points scrolled per wheel line: 20, 40, 80.
float points_per_line(ScrollSpeed speed);
// "slow", "normal", "fast" as stored.
std::string_view name(ScrollSpeed speed);
// The stored names exactly (lower case).
std::optional<ScrollSpeed> from_name(std::string_view text);

// What set_line_speed touches of the toolkit (a seam for counting writes in tests).
class Target {
public:
  virtual ~Target() = default;
  virtual float points_per_line() const = 0;
  virtual void set_points_per_line(float points) = 0; // from the next frame on
};

// Writes the speed's points per line only when it differs from the toolkit's current value.
void set_line_speed(ScrollSpeed speed, Target &target);
void set_line_speed(ScrollSpeed speed, folvex_platform::window::Frame &frame);

} // namespace folvex_ui::scroll_speed
