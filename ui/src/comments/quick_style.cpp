// The values the quick bar's style controls store, and which controls a tool shows.
#include "folvex/ui/comments/quick_style.h"

#include <algorithm>
#include <cmath>

namespace folvex_ui::comments {

// Decides which tools offer fill and thickness controls, and turns what those controls deliver
// into values fit to store. Non-finite numbers are replaced by a fixed bound or default and the
// rest is clamped, so the style keeps finite values. A fill is stored only for the closed shapes
// accepted here.
bool fill_tool(CommentTool tool) {
  using T = CommentTool;
  return tool == T::Square || tool == T::Circle || tool == T::Polygon || tool == T::Cloud;
}

bool drawing_tool(CommentTool tool) {
  using T = CommentTool;
  switch (tool) {
    case T::Ink: case T::Line: case T::Arrow: case T::Square: case T::Circle: case T::Polygon:
    case T::PolyLine: case T::Cloud: return true;
    default: return false;
  }
}

float opacity_percent(double opacity) {
  if (!std::isfinite(opacity)) return opacity_slider_max;
  // Rounding hides binary error: 0.29 * 100 comes out just under 29 and would otherwise show as a
  // fraction.
  return static_cast<float>(std::round(opacity * 100.0));  // std::round rounds halves away
}

float on_steps(float value, float minimum, float maximum, float step) {
  if (!std::isfinite(value)) return maximum;
  // Steps count from the minimum, not from zero. With minimum 1, maximum 10 and step 5, 12 is not
  // needed to overshoot: 10 gives 1.8 steps, rounds to 2 and lands on 11, which the clamp brings
  // back to 10.
  const float stepped = minimum + std::round((value - minimum) / step) * step;
  return std::clamp(stepped, minimum, maximum);
}

double stored_opacity(double percent) {
  const double v = percent / 100.0;
  if (!std::isfinite(v)) return 1.0;
  return std::clamp(v, min_opacity, max_opacity);
}

double stored_width(double points) {
  if (!std::isfinite(points)) return min_width;
  return std::clamp(points, min_width, max_width);
}

void apply_fill(ToolStyle& style, CommentTool tool, const FillChoice& choice) {
  if (std::holds_alternative<std::monostate>(choice)) return;
  const Rgb* colour = std::get_if<Rgb>(&choice);
  // A single non-finite component clears the fill, as does a tool that takes none.
  if (!colour || !fill_tool(tool) ||
      !std::ranges::all_of(*colour, [](double c) { return std::isfinite(c); })) {
    style.fill.reset();
    return;
  }
  Rgb kept = *colour;
  for (double& c : kept) c = std::clamp(c, 0.0, 1.0);
  style.fill = kept;
}

}  // namespace folvex_ui::comments
