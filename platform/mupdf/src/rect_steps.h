#pragma once
// Rectangle steps as the interpreter takes them, inline (rect_steps.cpp wraps its own).
#include <mupdf/fitz.h>

namespace folvex_platform::mupdf::detail {

// fz_union_rect: an invalid (or NaN) b leaves a, an invalid a gives b, an infinite one wins,
// otherwise the smaller and larger edges, a's on a tie.
inline fz_rect unite(fz_rect a, fz_rect b) {
  if (!(b.x1 >= b.x0) || !(b.y1 >= b.y0))
    return a;
  if (!(a.x1 >= a.x0) || !(a.y1 >= a.y0))
    return b;
  if (fz_is_infinite_rect(a))
    return a;
  if (fz_is_infinite_rect(b))
    return b;
  return fz_rect{b.x0 < a.x0 ? b.x0 : a.x0, b.y0 < a.y0 ? b.y0 : a.y0, b.x1 > a.x1 ? b.x1 : a.x1,
                 b.y1 > a.y1 ? b.y1 : a.y1};
}

} // namespace folvex_platform::mupdf::detail
