#include "folvex/quarn-ui/layout/geometry.h"

#include <cmath>

namespace quarn_ui::layout::geometry {

bool SplitSize::valid() const {
  if (!std::isfinite(value) || value < 0.0f) return false;
  return value <= (kind == Kind::Ratio ? 1.0f : max_extent);
}

}  // namespace quarn_ui::layout::geometry
