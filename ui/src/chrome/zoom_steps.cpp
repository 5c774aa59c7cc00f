// The zoom ladder's steps.
#include "folvex/ui/chrome/zoom_steps.h"

#include <cmath>

namespace folvex_ui::chrome {

double zoom_in_step(double percent) {
  if (!std::isfinite(percent)) return percent;
  // The 1 percent margin skips the present step: 100 gives 1.01, so step 1.0 no longer counts as
  // higher.
  const double wanted = 1.01 * percent / 100;
  for (const double step : zoom_ladder)
    if (wanted < step) return step * 100;
  return percent;
}

double zoom_out_step(double percent) {
  if (!std::isfinite(percent)) return percent;
  const double wanted = 0.99 * percent / 100;
  for (auto it = zoom_ladder.rbegin(); it != zoom_ladder.rend(); ++it)
    if (*it < wanted) return *it * 100;
  // Below the lowest step, the zoom stays as it is.
  return percent;
}

}  // namespace folvex_ui::chrome
