#pragma once
// The ten named colour swatches and the two shared colour widgets: the swatch grid and the fill
// picker ("No fill" above the grid). Callers pass their current colour and act on the answer.
#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/comments/prefs.h"

namespace folvex_ui::comments {

struct Swatch {
  std::string_view name;  // English, translated when shown
  Rgb rgb;
};
inline constexpr std::array<Swatch, 10> swatches{{
    {"Yellow", {1.0, 0.94, 0.0}},     {"Orange", {1.0, 0.54, 0.0}},
    {"Red", {0.89, 0.13, 0.13}},      {"Pink", {1.0, 0.37, 0.64}},
    {"Purple", {0.54, 0.25, 0.82}},   {"Blue", {0.0, 0.47, 0.84}},
    {"Light blue", {0.36, 0.75, 0.98}}, {"Green", {0.18, 0.62, 0.36}},
    {"Gray", {0.5, 0.5, 0.5}},        {"Black", {0.0, 0.0, 0.0}},
}};

// A swatch is ringed when every channel of the current colour is less than this away from it.
constexpr double ring_tolerance = 0.02;
bool rings(const std::optional<Rgb>& current, const Rgb& swatch);

// Two rows of five 22 × 22 swatches; the colour clicked this frame.
std::optional<Rgb> swatch_grid(folvex_platform::window::Frame& frame,
                               const std::optional<Rgb>& current);

// The fill picker's answer: nothing chosen, no fill, or a colour.
struct NoFill {
  bool operator==(const NoFill&) const = default;
};
using FillChoice = std::variant<std::monostate, NoFill, Rgb>;
FillChoice fill_picker(folvex_platform::window::Frame& frame, const std::optional<Rgb>& current);

}  // namespace folvex_ui::comments
