/*
 * Does the arithmetic of affine maps held as six numbers, where x' = a*x + c*y + e and y' = b*x +
 * d*y + f. Reading one from operands or inverting it can fail, and both report that with an empty
 * optional.
 */
#include "folvex/content/matrix.h"

#include <array>
#include <cmath>
#include <limits>

namespace folvex_content {
namespace {

// A determinant this small makes the inverse meaningless (degenerate or collapsed space).
constexpr double min_determinant = 1e-12;

}  // namespace

std::optional<Matrix> Matrix::from_operands(std::span<const folvex_cos::object::Object> operands) {
  using Kind = folvex_cos::object::Object::Kind;
  if (operands.size() != 6) return std::nullopt;
  std::array<double, 6> v{};
  for (std::size_t i = 0; i < 6; ++i) {
    Kind kind = operands[i].kind();
    if (kind != Kind::Integer && kind != Kind::Real) return std::nullopt;
    v[i] = *operands[i].as_f64();
  }
  return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// The offset (e, f) is mapped by o like a point, so this matrix acts first and o second.
Matrix Matrix::then(const Matrix& o) const {
  return Matrix{
      a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
      c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f,
  };
}

std::optional<Matrix> Matrix::invert() const {
  double det = a * d - b * c;
  // A NaN determinant would slip past the size comparison, which is false for NaN, so finiteness
  // is tested first.
  if (!std::isfinite(det) || std::fabs(det) < min_determinant) return std::nullopt;
  Matrix m;
  m.a = d / det;
  m.b = -b / det;
  m.c = -c / det;
  m.d = a / det;
  // The offset is undone through the inverted linear part, so m.a to m.d have to be set before
  // this.
  m.e = -(e * m.a + f * m.c);
  m.f = -(e * m.b + f * m.d);
  return m;
}

Rect Matrix::bbox(const Rect& r) const {
  const std::array<std::array<double, 2>, 4> corners{
      {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}}};
  // The box starts inside out so that the first ordinary corner sets both extremes.
  Rect out{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
           std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  for (const auto& [x, y] : corners) {
    double mx = a * x + c * y + e;
    double my = b * x + d * y + f;
    // Comparisons with NaN are false, so a NaN coordinate never moves an extreme.
    if (mx < out.x0) out.x0 = mx;
    if (mx > out.x1) out.x1 = mx;
    if (my < out.y0) out.y0 = my;
    if (my > out.y1) out.y1 = my;
  }
  return out;
}

}  // namespace folvex_content
