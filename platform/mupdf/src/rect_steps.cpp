// Wrapped rectangle steps (linked with --wrap). The interpreter widens and unites a box for every
// glyph it shows; the library's own builds of these two steps pass the rectangle through memory
// in halves and read it back whole, a stall on every call that cost more than the arithmetic.
// These give the same rectangles, bit for bit: the same tests in the same order, the same
// comparisons choosing between equal edges. A box arrives as its two corners, each an x and a
// y in one register, and both coordinates of a corner are tested and chosen side by side, where
// taking the corners apart coordinate by coordinate cost more than the steps themselves.
#include "rect_steps.h"

#include <cstring>

extern "C" {
fz_rect __wrap_fz_union_rect(fz_rect a, fz_rect b);
fz_rect __wrap_fz_expand_rect(fz_rect a, float expand);
}

namespace {

using Corner = float __attribute__((vector_size(8)));  // x and y
using Test = int __attribute__((vector_size(8)));      // per coordinate, -1 where it holds

struct Corners {
  Corner low, high;  // x0, y0 and x1, y1
};

Corners corners_of(const fz_rect& r) {
  Corners c;
  std::memcpy(&c.low, &r.x0, sizeof c.low);
  std::memcpy(&c.high, &r.x1, sizeof c.high);
  return c;
}

fz_rect rect_of(Corner low, Corner high) {
  fz_rect r;
  std::memcpy(&r.x0, &low, sizeof low);
  std::memcpy(&r.x1, &high, sizeof high);
  return r;
}

bool both(Test t) { return (t[0] & t[1]) != 0; }

// x1 >= x0 and y1 >= y0: neither inverted nor NaN.
bool valid(const Corners& c) { return both(c.high >= c.low); }

// fz_is_infinite_rect.
bool infinite(const Corners& c) {
  constexpr float min_edge = FZ_MIN_INF_RECT, max_edge = FZ_MAX_INF_RECT;
  return both((c.low == Corner{min_edge, min_edge}) & (c.high == Corner{max_edge, max_edge}));
}

}  // namespace

// fz_union_rect: an invalid b leaves a, an invalid a gives b, an infinite one wins, otherwise the
// smaller and larger edges, a's on a tie.
fz_rect __wrap_fz_union_rect(fz_rect a, fz_rect b) {
  const Corners ca = corners_of(a), cb = corners_of(b);
  if (!valid(cb)) return a;
  if (!valid(ca)) return b;
  if (infinite(ca)) return a;
  if (infinite(cb)) return b;
  return rect_of(cb.low < ca.low ? cb.low : ca.low, cb.high > ca.high ? cb.high : ca.high);
}

// The infinite box and an invalid (or NaN) one stay as they are; any other grows by `expand`
// on every side.
fz_rect __wrap_fz_expand_rect(fz_rect a, float expand) {
  const Corners c = corners_of(a);
  if (infinite(c)) return a;
  if (!valid(c)) return a;
  return rect_of(c.low - expand, c.high + expand);
}
