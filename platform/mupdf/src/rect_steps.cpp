// Wrapped rectangle steps (linked with --wrap). The interpreter widens and unites a box for every
// glyph it shows; the library's own builds of these two steps pass the rectangle through memory
// in halves and read it back whole, a stall on every call that cost more than the arithmetic.
// These give the same rectangles, bit for bit: the same tests in the same order, the same
// comparisons choosing between equal edges.
#include "rect_steps.h"

extern "C" {
fz_rect __wrap_fz_union_rect(fz_rect a, fz_rect b);
fz_rect __wrap_fz_expand_rect(fz_rect a, float expand);
}

fz_rect __wrap_fz_union_rect(fz_rect a, fz_rect b) {
  return folvex_platform::mupdf::detail::unite(a, b);
}

// The infinite box and an invalid (or NaN) one stay as they are; any other grows by `expand`
// on every side.
fz_rect __wrap_fz_expand_rect(fz_rect a, float expand) {
  if (fz_is_infinite_rect(a))
    return a;
  if (!(a.x1 >= a.x0) || !(a.y1 >= a.y0))
    return a;
  a.x0 -= expand;
  a.y0 -= expand;
  a.x1 += expand;
  a.y1 += expand;
  return a;
}
