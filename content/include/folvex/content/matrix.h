#pragma once
// An affine matrix for following the current transformation of page content.
#include <optional>
#include <span>

#include "folvex/cos/object.h"

namespace folvex_content {

// An axis-aligned rectangle: x0, y0, x1, y1.
struct Rect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f); the default is the identity.
struct Matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  // Exactly six numeric operands, in the order a b c d e f.
  static std::optional<Matrix> from_operands(std::span<const folvex_cos::object::Object> operands);
  // This matrix applied first, then other.
  Matrix then(const Matrix& other) const;
  // None when the determinant is not finite or nearly zero.
  std::optional<Matrix> invert() const;
  // The bounds of the rectangle's four mapped corners; NaN coordinates are ignored.
  Rect bbox(const Rect& rect) const;

  friend bool operator==(const Matrix&, const Matrix&) = default;
};

}  // namespace folvex_content
