/*
 * Does the affine point arithmetic of brainpoolP512r1, which ECDSA verification needs for that
 * curve. A Num holds 512 bits as eight 64-bit limbs, least significant first, while byte strings
 * are big-endian; big and to_bytes convert between the two. Each point operation turns its Nums
 * into BigNums, works modulo p and converts back. An empty Point stands for the point at infinity,
 * and mul builds on double_point and add.
 */
#include "folvex/sign/ec512.h"

#include "folvex/platform/crypto_pk.h"

namespace folvex_sign::ec512 {
namespace {

using folvex_platform::crypto::BigNum;

BigNum ec_bn(const Num &n) {
  const Bytes bytes = to_bytes(n);
  return BigNum::from_bytes(bytes);
}

Num ec_num(const BigNum &b) { return big(b.to_bytes(64)); }

int ec_hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

// Takes exactly 128 digits in either case, with no prefix or spaces, and gives nullopt for
// anything else. The pair "2f" becomes 2 * 16 + 15 = 47.
std::optional<Num> hex(std::string_view text) {
  if (text.size() != 128)
    return std::nullopt;
  Bytes bytes(64);
  for (std::size_t i = 0; i < 64; ++i) {
    const int hi = ec_hex_digit(text[2 * i]);
    const int lo = ec_hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0)
      return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return big(bytes);
}

// Shorter input is read as a smaller number, and of longer input only the first 64 bytes count.
// For {0x01, 0x02} the first byte has from_end 1 and is shifted by 8 in limb 0, giving 258.
Num big(ByteView bytes) {
  Num out{};
  const std::size_t n = std::min<std::size_t>(bytes.size(), 64);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from_end = n - 1 - i; // byte index counted from the least significant
    out[from_end / 8] |= std::uint64_t{bytes[i]} << (8 * (from_end % 8));
  }
  return out;
}

Bytes to_bytes(const Num &n) {
  Bytes out(64);
  for (std::size_t i = 0; i < 64; ++i)
    out[63 - i] = static_cast<std::uint8_t>(n[i / 8] >> (8 * (i % 8)));
  return out;
}

// Compares from the most significant limb down, so the first difference decides. A value equal to
// p isn't reduced.
bool Field::is_reduced(const Num &x) const {
  for (std::size_t i = 8; i-- > 0;) {
    if (x[i] != p[i])
      return x[i] < p[i];
  }
  return false;
}

std::optional<Curve> Curve::brainpool_p512r1() {
  // RFC 5639, section 3.7.
  const auto p = hex("aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca703308717d4d9b009b"
                     "c66842aecda12ae6a380e62881ff2f2d82c68528aa6056583a48f3");
  const auto a = hex("7830a3318b603b89e2327145ac234cc594cbdd8d3df91610a83441caea9863bc2ded5d5aa8"
                     "253aa10a2ef1c98b9ac8b57f1117a72bf2c7b9e7c1ac4d77fc94ca");
  const auto b = hex("3df91610a83441caea9863bc2ded5d5aa8253aa10a2ef1c98b9ac8b57f1117a72bf2c7b9e7"
                     "c1ac4d77fc94cadc083e67984050b75ebae5dd2809bd638016f723");
  const auto gx = hex("81aee4bdd82ed9645a21322e9c4c6a9385ed9f70b5d916c1b43b62eef4d0098eff3b1f78e"
                      "2d0d48d50d1687b93b97d5f7c6d5047406a5e688b352209bcb9f822");
  const auto gy = hex("7dde385d566332ecc0eabfa9cf7822fdf209f70024a57b1aa000c55b881f8111b2dcde494"
                      "a5f485e5bca4bd88a2763aed1ca2b2fa8f0540678cd1e0f3ad80892");
  const auto n = hex("aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330870553e5c414c"
                     "a92619418661197fac10471db1d381085ddaddb58796829ca90069");
  if (!p || !a || !b || !gx || !gy || !n)
    return std::nullopt;
  // The order must match the members of Curve: p, a, b, generator x and y, then the group order n.
  return Curve{*p, *a, *b, *gx, *gy, *n};
}

// Tests y^2 = x^3 + ax + b modulo p. Coordinates of p or more would be reduced silently, so
// callers check is_reduced first.
bool Curve::on_curve(const Num &x, const Num &y) const {
  const BigNum bp = ec_bn(p), bx = ec_bn(x), by = ec_bn(y);
  const BigNum left = BigNum::mod_mul(by, by, bp);
  const BigNum x3 = BigNum::mod_mul(BigNum::mod_mul(bx, bx, bp), bx, bp);
  const BigNum ax = BigNum::mod_mul(ec_bn(a), bx, bp);
  const BigNum right = BigNum::mod_add(BigNum::mod_add(x3, ax, bp), ec_bn(b), bp);
  return BigNum::compare(left, right) == 0;
}

Point Curve::add(const Point &P, const Point &Q) const {
  if (!P)
    return Q;
  if (!Q)
    return P;
  // With equal x the points are either the same, which needs the tangent, or opposites, whose sum
  // is infinity. The chord formula below can't serve here because qx - px would be zero and has no
  // inverse.
  if (P->first == Q->first)
    return P->second == Q->second ? double_point(P) : Point{};
  const BigNum bp = ec_bn(p);
  const BigNum px = ec_bn(P->first), py = ec_bn(P->second);
  const BigNum qx = ec_bn(Q->first), qy = ec_bn(Q->second);
  const auto inverse = BigNum::mod_inverse(BigNum::mod_sub(qx, px, bp), bp);
  if (!inverse)
    return Point{};
  const BigNum lambda = BigNum::mod_mul(BigNum::mod_sub(qy, py, bp), *inverse, bp);
  const BigNum x3 =
      BigNum::mod_sub(BigNum::mod_sub(BigNum::mod_mul(lambda, lambda, bp), px, bp), qx, bp);
  const BigNum y3 =
      BigNum::mod_sub(BigNum::mod_mul(lambda, BigNum::mod_sub(px, x3, bp), bp), py, bp);
  return std::pair{ec_num(x3), ec_num(y3)};
}

Point Curve::double_point(const Point &P) const {
  // At y = 0 the tangent is vertical, so the double is infinity; the slope (3x^2 + a) / 2y would
  // divide by zero.
  if (!P || P->second == Num{})
    return Point{};
  const BigNum bp = ec_bn(p);
  const BigNum x = ec_bn(P->first), y = ec_bn(P->second);
  const std::uint8_t three = 3, two = 2;
  const BigNum numerator = BigNum::mod_add(
      BigNum::mod_mul(ec_bn(big(ByteView(&three, 1))), BigNum::mod_mul(x, x, bp), bp), ec_bn(a),
      bp);
  const auto inverse =
      BigNum::mod_inverse(BigNum::mod_mul(ec_bn(big(ByteView(&two, 1))), y, bp), bp);
  if (!inverse)
    return Point{};
  const BigNum lambda = BigNum::mod_mul(numerator, *inverse, bp);
  const BigNum x3 =
      BigNum::mod_sub(BigNum::mod_sub(BigNum::mod_mul(lambda, lambda, bp), x, bp), x, bp);
  const BigNum y3 = BigNum::mod_sub(BigNum::mod_mul(lambda, BigNum::mod_sub(x, x3, bp), bp), y, bp);
  return std::pair{ec_num(x3), ec_num(y3)};
}

// Double-and-add from the highest set bit. For k = 5, binary 101, R goes P, 2P, 4P, 5P.
Point Curve::mul(const Num &k, const Point &P) const {
  int top = -1;
  // Finds the top set bit, as __builtin_clzll is undefined for 0. If limb 1 holds 1 and the limbs
  // above are zero, top is 64 + 63 - 63 = 64; k = 0 leaves -1 and the result is infinity.
  for (int limb = 7; limb >= 0 && top < 0; --limb) {
    if (k[limb] != 0)
      top = limb * 64 + 63 - __builtin_clzll(k[limb]);
  }
  Point R;
  for (int bit = top; bit >= 0; --bit) {
    R = double_point(R);
    if ((k[bit / 64] >> (bit % 64)) & 1)
      R = add(R, P);
  }
  return R;
}

} // namespace folvex_sign::ec512
