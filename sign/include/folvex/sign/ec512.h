#pragma once
// brainpoolP512r1 in affine coordinates, for verifying signatures by its keys (public data only,
// so nothing here runs in constant time).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "folvex/sign/der.h"

namespace folvex_sign::ec512 {

// 512-bit unsigned number, eight 64-bit limbs, least significant first.
using Num = std::array<std::uint64_t, 8>;
// An affine point; none is the point at infinity.
using Point = std::optional<std::pair<Num, Num>>;

// 128 hexadecimal digits; none when a pair is not hexadecimal.
std::optional<Num> hex(std::string_view text);
// At most 64 big-endian bytes.
Num big(ByteView bytes);
// Big-endian, 64 bytes.
Bytes to_bytes(const Num &n);

struct Field {
  Num p;
  bool is_reduced(const Num &x) const;
};

struct Curve {
  Num p, a, b, gx, gy, n;

  // The parameters of RFC 5639; none only if the constant texts were broken.
  static std::optional<Curve> brainpool_p512r1();
  Field field() const { return Field{p}; }
  bool on_curve(const Num &x, const Num &y) const;
  Point add(const Point &P, const Point &Q) const;
  // 2·P (named so because `double` is a keyword).
  Point double_point(const Point &P) const;
  Point mul(const Num &k, const Point &P) const;
};

} // namespace folvex_sign::ec512
