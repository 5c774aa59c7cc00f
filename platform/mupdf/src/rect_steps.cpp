// Wrapped rectangle steps (linked with --wrap). The interpreter widens and unites a box for every
// glyph it shows; the library's own builds of these two steps pass the rectangle through memory
// in halves and read it back whole, a stall on every call that cost more than the arithmetic.
// These give the same rectangles, bit for bit: the same tests in the same order, the same
// comparisons choosing between equal edges. A box arrives as its two corners, each an x and a
// y in one register, and both coordinates of a corner are tested and chosen side by side, where
// taking the corners apart coordinate by coordinate cost more than the steps themselves.
#include "rect_steps.h"

extern "C" {
fz_rect __wrap_fz_union_rect(fz_rect a, fz_rect b);
fz_rect __wrap_fz_expand_rect(fz_rect a, float expand);
}

using namespace folvex_platform::mupdf::detail;

// fz_union_rect: an invalid b leaves a, an invalid a gives b, an infinite one wins, otherwise the
// smaller and larger edges, a's on a tie.
fz_rect __wrap_fz_union_rect(fz_rect a, fz_rect b) { return unite(a, b); }

// The infinite box and an invalid (or NaN) one stay as they are; any other grows by `expand`
// on every side.
fz_rect __wrap_fz_expand_rect(fz_rect a, float expand) {
  const Corners c = corners_of(a);
  if (plain_one(c)) return rect_of({c.low - expand, c.high + expand});
  if (infinite(c)) return a;
  if (!valid(c)) return a;
  return rect_of({c.low - expand, c.high + expand});
}
