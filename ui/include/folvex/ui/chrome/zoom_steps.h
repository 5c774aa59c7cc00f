#pragma once
// The zoom ladder the View menu and the right rail step along: 17 factors from 10 % to 3,200 %.
#include <array>

namespace folvex_ui::chrome {

inline constexpr std::array<double, 17> zoom_ladder = {
    0.10, 0.25, 0.33, 0.50, 0.66, 0.75, 1.00, 1.25, 1.50, 2.00, 3.00, 4.00, 6.00, 8.00, 12.00, 16.00, 32.00};

// The next step above or below a zoom in percent (100 is actual size), in percent; the zoom
// itself at the end of the ladder. The 1.01 and 0.99 margins keep a zoom a hair off a step
// (102 %, 99 %) from landing on that same step.
double zoom_in_step(double percent);
double zoom_out_step(double percent);

}  // namespace folvex_ui::chrome
