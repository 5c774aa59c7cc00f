#pragma once
// The bound every coordinate and colour component of a request or edit must meet.
#include <cmath>

namespace folvex_annot::detail {

constexpr double max_coordinate = 10000000;

// Finite, with magnitude below 10,000,000.
inline bool usable(double v) { return std::isfinite(v) && std::fabs(v) < max_coordinate; }

} // namespace folvex_annot::detail
