#pragma once
// The zoom ladder of the View menu and the right rail: 17 steps from 10 % to 3,200 %. A zoom
// within 1 % of a step counts as that step, so that 99 % zooms in to 100 % and 100 % to 125 %.

namespace folvex_ui::chrome {

// Zooms in percent (100 is actual size). The next step above percent × 1.01; the zoom itself
// when that is 3,200 or more, or not a number.
double zoom_in_step(double percent);
// The next step below percent × 0.99; the zoom itself when that is 10 or less, or not a number.
double zoom_out_step(double percent);

}  // namespace folvex_ui::chrome
