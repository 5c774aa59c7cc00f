#pragma once
// Rectangle steps as the interpreter takes them, inline (rect_steps.cpp wraps its own).
#include <mupdf/fitz.h>

#include <bit>
#include <cmath>
#include <cstring>
#ifdef __SSE__
#include <immintrin.h>
#endif

namespace folvex_platform::mupdf::detail {

// A box as its two corners, each an x and a y in one register, as a box is handed from call to
// call: both coordinates of a corner are tested and chosen side by side, by the same steps as
// one at a time.
using Corner = float __attribute__((vector_size(8)));
using Test = int __attribute__((vector_size(8)));  // per coordinate, -1 where a test holds

struct Corners {
  Corner low, high;  // x0, y0 and x1, y1
};

inline Corners corners_of(const fz_rect& r) {
  Corners c;
  std::memcpy(&c.low, &r.x0, sizeof c.low);
  std::memcpy(&c.high, &r.x1, sizeof c.high);
  return c;
}

inline fz_rect rect_of(const Corners& c) {
  fz_rect r;
  std::memcpy(&r.x0, &c.low, sizeof c.low);
  std::memcpy(&r.x1, &c.high, sizeof c.high);
  return r;
}

inline bool both(Test t) { return (t[0] & t[1]) != 0; }

// x1 >= x0 and y1 >= y0: neither inverted nor NaN.
inline bool valid(const Corners& c) { return both(c.high >= c.low); }

// fz_is_infinite_rect.
inline bool infinite(const Corners& c) {
  constexpr float min_edge = FZ_MIN_INF_RECT, max_edge = FZ_MAX_INF_RECT;
  return both((c.low == Corner{min_edge, min_edge}) & (c.high == Corner{max_edge, max_edge}));
}

// Both corners of two boxes side by side, tested at once (all: every lane holds).
using Corners2 = float __attribute__((vector_size(16)));
using Test2 = int __attribute__((vector_size(16)));

inline bool all(Test2 t) {
#ifdef __SSE__
  return _mm_movemask_ps(std::bit_cast<__m128>(t)) == 0xF;  // one step instead of four lanes
#else
  return (t[0] & t[1] & t[2] & t[3]) != 0;
#endif
}

// Neither box inverted nor NaN, and neither with the infinite box's x0, so neither infinite:
// the common case, which the steps below take first with one test.
inline bool plain_pair(const Corners& a, const Corners& b) {
  constexpr float min_edge = FZ_MIN_INF_RECT;
  constexpr Corners2 x0s = {min_edge, NAN, min_edge, NAN};
  const Corners2 low = __builtin_shufflevector(a.low, b.low, 0, 1, 2, 3);
  const Corners2 high = __builtin_shufflevector(a.high, b.high, 0, 1, 2, 3);
  return all((high >= low) & (low != x0s));  // NaN differs from every x0
}

// The same for one box: plain_one. A box's x0 is not the infinite box's: not_infinite_x0.
inline Test not_infinite_x0(const Corners& c) {
  constexpr float min_edge = FZ_MIN_INF_RECT;
  constexpr Corner x0 = {min_edge, NAN};
  return c.low != x0;
}

inline bool plain_one(const Corners& c) { return both((c.high >= c.low) & not_infinite_x0(c)); }

// The smaller and larger edges of two boxes, a's on a tie.
inline Corners edges(const Corners& a, const Corners& b) {
  return {b.low < a.low ? b.low : a.low, b.high > a.high ? b.high : a.high};
}

inline fz_rect edges_of(const Corners& a, const Corners& b) { return rect_of(edges(a, b)); }

// fz_union_rect: an invalid (or NaN) b leaves a, an invalid a gives b, an infinite one wins,
// otherwise the smaller and larger edges, a's on a tie.
inline fz_rect unite(fz_rect a, fz_rect b) {
  const Corners ca = corners_of(a), cb = corners_of(b);
  if (plain_pair(ca, cb)) return edges_of(ca, cb);
  if (!valid(cb)) return a;
  if (!valid(ca)) return b;
  if (infinite(ca)) return a;
  if (infinite(cb)) return b;
  return edges_of(ca, cb);
}

} // namespace folvex_platform::mupdf::detail
