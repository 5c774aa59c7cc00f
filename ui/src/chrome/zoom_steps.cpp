// The zoom ladder's steps up and down.
#include "folvex/ui/chrome/zoom_steps.h"

#include <array>

namespace folvex_ui::chrome {

namespace {

constexpr std::array<double, 17> ladder = {10,  25,  33,  50,  66,  75,   100,  125, 150,
                                           200, 300, 400, 600, 800, 1200, 1600, 3200};

}  // namespace

double zoom_in_step(double percent) {
  const double target = percent * 1.01;
  // Written so that a zoom that is not a number fails the test and stays as it is.
  if (!(target < ladder.back())) return percent;
  for (const double step : ladder)
    if (step > target) return step;
  return percent;
}

double zoom_out_step(double percent) {
  const double target = percent * 0.99;
  if (!(target > ladder.front())) return percent;
  for (auto step = ladder.rbegin(); step != ladder.rend(); ++step)
    if (*step < target) return *step;
  return percent;
}

}  // namespace folvex_ui::chrome
