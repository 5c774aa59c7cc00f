// The geometry shared by changing one image and moving images together: quarter turns about a
// box's centre, recognising an image drawn in a clip group of its own, and carrying a page-space
// change into the user space of that group's clip rectangle.
#include <cmath>

#include "folvex/edit/images.h"

namespace folvex_edit::images {

namespace {

bool image_clip_usable(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  return std::isfinite(det) && std::fabs(det) >= min_determinant;
}

}  // namespace

Matrix turn_about_centre(const std::array<double, 4>& rect, std::uint32_t quarter_turns,
                         bool mirror_left_right, bool mirror_top_bottom) {
  static constexpr double cosines[] = {1, 0, -1, 0};
  static constexpr double sines[] = {0, 1, 0, -1};
  const std::uint32_t k = quarter_turns % 4;
  const double cos = cosines[k];
  const double sin = sines[k];
  const double sx = mirror_left_right ? -1 : 1;
  const double sy = mirror_top_bottom ? -1 : 1;
  Matrix m{sx * cos, -sy * sin, sx * sin, sy * cos, 0, 0};
  const double cx = (rect[0] + rect[2]) / 2;
  const double cy = (rect[1] + rect[3]) / 2;
  m.e = cx - m.a * cx - m.c * cy;
  m.f = cy - m.b * cx - m.d * cy;
  return m;
}

std::optional<ClipGroup> exclusive_clip(const std::vector<Op>& ops, std::size_t index) {
  if (index < 5 || index + 1 >= ops.size()) return std::nullopt;
  const auto is = [&](std::size_t i, std::string_view name) { return ops[i].operator_ == name; };
  if (!is(index - 4, "re") || !(is(index - 3, "W") || is(index - 3, "W*")) ||
      !is(index - 2, "n") || !is(index - 1, "cm") || !is(index, "Do") || !is(index + 1, "Q"))
    return std::nullopt;
  // Back over the group's own "cm" operators to the "q" that opens it.
  std::size_t i = index - 5;
  while (is(i, "cm")) {
    if (i == 0) return std::nullopt;
    --i;
  }
  if (!is(i, "q")) return std::nullopt;
  const auto six = Op::nums<6>(ops[index - 1].operands);
  if (!six) return std::nullopt;
  return ClipGroup{index - 4, Matrix{(*six)[0], (*six)[1], (*six)[2], (*six)[3], (*six)[4],
                                     (*six)[5]}};
}

std::optional<Matrix> clip_matrix(const Matrix& ctm, const Matrix& cm, const Matrix& change) {
  if (!image_clip_usable(cm)) return std::nullopt;
  const auto cm_inverse = cm.invert();
  if (!cm_inverse) return std::nullopt;
  // ctm = cm × (the CTM at the "re"), so this is the CTM at the "re".
  const Matrix at_re = cm_inverse->then(ctm);
  if (!image_clip_usable(at_re)) return std::nullopt;
  const auto at_re_inverse = at_re.invert();
  if (!at_re_inverse) return std::nullopt;
  return at_re.then(change).then(*at_re_inverse);
}

}  // namespace folvex_edit::images
