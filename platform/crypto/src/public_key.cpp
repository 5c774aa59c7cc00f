// EC_KEY is deprecated in OpenSSL 3 but is the direct way to verify over a given digest with a
// point already decoded; the provider route would rebuild a key from parameters on every call.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "folvex/platform/crypto_pk.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <unistd.h>

namespace folvex_platform::crypto {
namespace {

struct PkBnFree {
  // Wipes the number before freeing it, because this one pointer type also holds private scalars
  // and nonces.
  void operator()(BIGNUM *bn) const { BN_clear_free(bn); }
};
struct PkPointFree {
  void operator()(EC_POINT *p) const { EC_POINT_clear_free(p); }
};
struct PkEcKeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
struct PkSigFree {
  void operator()(ECDSA_SIG *s) const { ECDSA_SIG_free(s); }
};
struct PkCtxFree {
  void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
struct PkEvpFree {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct PkMdCtxFree {
  void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using PkBn = std::unique_ptr<BIGNUM, PkBnFree>;
using PkPoint = std::unique_ptr<EC_POINT, PkPointFree>;

// Unlike library_failure, this drops libcrypto's own message and keeps just the given words, while
// still emptying the thread's error queue.
CryptoError pk_failure(const char *what) {
  ERR_clear_error();
  return CryptoError{what};
}

// The curves' groups, made once per process and only read afterwards.
const EC_GROUP *pk_group(EcCurve curve) {
  // The enumerator's value is the index, so this order must match the numbering of EcCurve. A
  // curve that libcrypto was built without leaves null in its slot.
  static const std::array<EC_GROUP *, 5> groups = {
      EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1), EC_GROUP_new_by_curve_name(NID_secp384r1),
      EC_GROUP_new_by_curve_name(NID_secp521r1), EC_GROUP_new_by_curve_name(NID_brainpoolP256r1),
      EC_GROUP_new_by_curve_name(NID_brainpoolP384r1)};
  return groups[static_cast<std::size_t>(curve)];
}

// Turns an encoded point into a checked one, with f as the field size in bytes. Null covers both
// malformed input and a failed allocation. The length must fit the form exactly: on P-256 that is
// 33 bytes for the compressed and compact forms and 65 for the uncompressed one. Other leading
// bytes, such as the hybrid forms or the single zero byte for infinity, are refused.
PkPoint pk_decode(const EC_GROUP *group, ByteSpan point, std::size_t f, BN_CTX *ctx) {
  if (point.empty())
    return nullptr;
  PkPoint out(EC_POINT_new(group));
  if (!out)
    return nullptr;
  const std::uint8_t form = point[0];
  bool ok = false;
  if ((form == 0x02 || form == 0x03) && point.size() == 1 + f) {
    ok = EC_POINT_oct2point(group, out.get(), point.data(), point.size(), ctx) == 1;
  } else if (form == 0x04 && point.size() == 1 + 2 * f) {
    ok = EC_POINT_oct2point(group, out.get(), point.data(), point.size(), ctx) == 1;
  } else if (form == 0x05 && point.size() == 1 + f) {
    // The compact form names the root of Y that is the smaller number.
    PkBn x(BN_bin2bn(point.data() + 1, static_cast<int>(f), nullptr));
    // The two roots are y and p - y, and as p is odd, exactly one of them is even. Asking for
    // parity 0 yields the even root, which may be the larger. In a field with p = 23, an even root
    // of 16 has 7 as its partner, so 7 is set instead, while an even root of 6 has 17 and stays.
    PkBn y(BN_new()), p(BN_new()), other(BN_new());
    if (x && y && p && other &&
        EC_POINT_set_compressed_coordinates(group, out.get(), x.get(), 0, ctx) == 1 &&
        EC_POINT_get_affine_coordinates(group, out.get(), nullptr, y.get(), ctx) == 1 &&
        EC_GROUP_get_curve(group, p.get(), nullptr, nullptr, ctx) == 1 &&
        BN_sub(other.get(), p.get(), y.get()) == 1) {
      ok = BN_cmp(other.get(), y.get()) >= 0 ||
           EC_POINT_set_affine_coordinates(group, out.get(), x.get(), other.get(), ctx) == 1;
    }
  }
  // These curves have cofactor 1, so a point that is on the curve and not at infinity lies in the
  // right group and needs no further order check.
  if (!ok || EC_POINT_is_at_infinity(group, out.get()) == 1 ||
      EC_POINT_is_on_curve(group, out.get(), ctx) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return out;
}

} // namespace

std::size_t ec_field_bytes(EcCurve curve) {
  switch (curve) {
  case EcCurve::P256:
  case EcCurve::BrainpoolP256r1:
    return 32;
  case EcCurve::P384:
  case EcCurve::BrainpoolP384r1:
    return 48;
  // 521 bits need 66 bytes, as 65 bytes hold just 520.
  case EcCurve::P521:
    return 66;
  }
  return 0;
}

// The order comes back big-endian without leading zeros. For these curves that is the same length
// as the field, for example 32 bytes for P-256 and 66 for P-521.
ByteVec ec_order(EcCurve curve) {
  const BIGNUM *n = EC_GROUP_get0_order(pk_group(curve));
  ByteVec out(static_cast<std::size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, out.data());
  return out;
}

// Brings every accepted form to 0x04, X, Y, so a 33-byte P-256 point becomes 65 bytes. An empty
// result stands for a refused point as well as for a failure inside libcrypto.
std::optional<ByteVec> ec_decode_point(EcCurve curve, ByteSpan point) {
  const EC_GROUP *group = pk_group(curve);
  std::unique_ptr<BN_CTX, PkCtxFree> ctx(BN_CTX_new());
  if (group == nullptr || !ctx)
    return std::nullopt;
  PkPoint decoded = pk_decode(group, point, ec_field_bytes(curve), ctx.get());
  if (!decoded)
    return std::nullopt;
  ByteVec out(1 + 2 * ec_field_bytes(curve));
  if (EC_POINT_point2oct(group, decoded.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(),
                         out.size(), ctx.get()) != out.size())
    return std::nullopt;
  return out;
}

std::expected<EcdsaCheck, CryptoError> ecdsa_verify(EcCurve curve, ByteSpan point, ByteSpan digest,
                                                    ByteSpan r, ByteSpan s) {
  // One key object per curve and thread: setting its group copies the group, which would cost
  // as much as a tenth of a verification.
  thread_local std::array<std::unique_ptr<EC_KEY, PkEcKeyFree>, 5> keys;
  thread_local std::unique_ptr<BN_CTX, PkCtxFree> ctx(BN_CTX_new());
  const EC_GROUP *group = pk_group(curve);
  auto &key = keys[static_cast<std::size_t>(curve)];
  if (!key) {
    key.reset(EC_KEY_new());
    // A key object without its group is dropped, so the array never keeps a half-made one and the
    // next call on this thread tries again.
    if (key && EC_KEY_set_group(key.get(), group) != 1)
      key.reset();
  }
  std::unique_ptr<ECDSA_SIG, PkSigFree> sig(ECDSA_SIG_new());
  if (group == nullptr || !ctx || !key || !sig)
    return std::unexpected(pk_failure("ECDSA set-up"));
  PkPoint q = pk_decode(group, point, ec_field_bytes(curve), ctx.get());
  // A point that does not decode is a verdict on the input, not an error, and so is returned as a
  // value. The error branch is kept for failures of the library.
  if (!q)
    return EcdsaCheck::BadPoint;
  // This copies the point and replaces the one left by the previous call, so the cached key
  // carries nothing over from one verification to the next.
  if (EC_KEY_set_public_key(key.get(), q.get()) != 1)
    return std::unexpected(pk_failure("ECDSA public key"));
  BIGNUM *br = BN_bin2bn(r.data(), static_cast<int>(r.size()), nullptr);
  BIGNUM *bs = BN_bin2bn(s.data(), static_cast<int>(s.size()), nullptr);
  // On success the signature object owns both numbers and frees them. On failure they still belong
  // to this function, hence the two frees, which accept null.
  if (br == nullptr || bs == nullptr || ECDSA_SIG_set0(sig.get(), br, bs) != 1) {
    BN_free(br);
    BN_free(bs);
    return std::unexpected(pk_failure("ECDSA signature"));
  }
  // r and s outside 1 to n - 1 are refused here as a mismatch.
  const int result =
      ECDSA_do_verify(digest.data(), static_cast<int>(digest.size()), sig.get(), key.get());
  ERR_clear_error();
  // ECDSA_do_verify returns 1 for a match, 0 for a mismatch and -1 for an error, and the last two
  // both become Invalid.
  return result == 1 ? EcdsaCheck::Valid : EcdsaCheck::Invalid;
}

// Multiplies the curve's generator by the big-endian scalar. A scalar of zero, or a multiple of
// the order, gives the point at infinity. That encodes as a single byte, so the length check below
// turns it into an error.
std::expected<ByteVec, CryptoError> ec_public_point(EcCurve curve, ByteSpan scalar) {
  const EC_GROUP *group = pk_group(curve);
  std::unique_ptr<BN_CTX, PkCtxFree> ctx(BN_CTX_new());
  PkBn d(BN_secure_new());
  if (group == nullptr || !ctx || !d ||
      BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), d.get()) == nullptr)
    return std::unexpected(pk_failure("EC key set-up"));
  // The flag asks libcrypto for its constant-time paths, since the scalar is the private key.
  BN_set_flags(d.get(), BN_FLG_CONSTTIME);
  PkPoint q(EC_POINT_new(group));
  ByteVec out(1 + 2 * ec_field_bytes(curve));
  if (!q || EC_POINT_mul(group, q.get(), d.get(), nullptr, nullptr, ctx.get()) != 1 ||
      EC_POINT_point2oct(group, q.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(),
                         ctx.get()) != out.size())
    return std::unexpected(pk_failure("EC public point"));
  return out;
}

// Computes r as the x coordinate of k·G modulo n, and s as k⁻¹(e + r·d) modulo n. The caller
// supplies k and must not use it for two different messages, because such a pair of signatures
// reveals d. e is taken whole as a big-endian number and reduced modulo n, so a digest longer than
// the order has to be shortened beforehand.
std::expected<std::optional<std::pair<ByteVec, ByteVec>>, CryptoError>
ecdsa_sign_with_nonce(EcCurve curve, ByteSpan d, ByteSpan e, ByteSpan k) {
  const EC_GROUP *group = pk_group(curve);
  const std::size_t f = ec_field_bytes(curve);
  std::unique_ptr<BN_CTX, PkCtxFree> ctx(BN_CTX_secure_new());
  if (group == nullptr || !ctx)
    return std::unexpected(pk_failure("ECDSA set-up"));
  const BIGNUM *n = EC_GROUP_get0_order(group);
  // The key, the nonce, its inverse and the sum built from the key use the secure heap where the
  // process has set one up. The others are public or follow from public values.
  PkBn bd(BN_secure_new()), bk(BN_secure_new()), be(BN_new()), x(BN_new()), r(BN_new()),
      kinv(BN_secure_new()), n2(BN_new()), t(BN_secure_new()), s(BN_new());
  PkPoint point(EC_POINT_new(group));
  if (!bd || !bk || !be || !x || !r || !kinv || !n2 || !t || !s || !point ||
      BN_bin2bn(d.data(), static_cast<int>(d.size()), bd.get()) == nullptr ||
      BN_bin2bn(k.data(), static_cast<int>(k.size()), bk.get()) == nullptr ||
      BN_bin2bn(e.data(), static_cast<int>(e.size()), be.get()) == nullptr)
    return std::unexpected(pk_failure("ECDSA set-up"));
  // The flags are set before the first arithmetic on these numbers, so that no step handles a
  // secret without them.
  BN_set_flags(bd.get(), BN_FLG_CONSTTIME);
  BN_set_flags(bk.get(), BN_FLG_CONSTTIME);
  BN_set_flags(kinv.get(), BN_FLG_CONSTTIME);
  // k⁻¹ by Fermat's little theorem (n is prime), so the inversion takes constant time.
  const bool ok =
      EC_POINT_mul(group, point.get(), bk.get(), nullptr, nullptr, ctx.get()) == 1 &&
      EC_POINT_get_affine_coordinates(group, point.get(), x.get(), nullptr, ctx.get()) == 1 &&
      BN_nnmod(r.get(), x.get(), n, ctx.get()) == 1 && BN_copy(n2.get(), n) != nullptr &&
      BN_sub_word(n2.get(), 2) == 1 &&
      BN_mod_exp_mont_consttime(kinv.get(), bk.get(), n2.get(), n, ctx.get(), nullptr) == 1 &&
      BN_nnmod(be.get(), be.get(), n, ctx.get()) == 1 &&
      BN_mod_mul(t.get(), r.get(), bd.get(), n, ctx.get()) == 1 &&
      BN_mod_add(t.get(), t.get(), be.get(), n, ctx.get()) == 1 &&
      BN_mod_mul(s.get(), kinv.get(), t.get(), n, ctx.get()) == 1;
  // With small numbers n = 13, k = 5, r = 4, d = 3 and e = 6, the inverse is 5^11 mod 13 = 8, t is
  // 4·3 + 6 = 18, reduced to 5, and s is 8·5 = 40, reduced to 1.
  if (!ok)
    return std::unexpected(pk_failure("ECDSA signing"));
  // ECDSA does not allow a zero r or s. The empty optional tells the caller to try again with
  // another k, as distinct from an error of the library.
  if (BN_is_zero(r.get()) || BN_is_zero(s.get()))
    return std::optional<std::pair<ByteVec, ByteVec>>{};
  ByteVec rb(f), sb(f);
  // Both halves are padded on the left to the field size, so an r of 5 on P-256 becomes 31 zero
  // bytes and then 0x05.
  BN_bn2binpad(r.get(), rb.data(), static_cast<int>(f));
  BN_bn2binpad(s.get(), sb.data(), static_cast<int>(f));
  return std::optional<std::pair<ByteVec, ByteVec>>{std::pair{std::move(rb), std::move(sb)}};
}

std::expected<bool, CryptoError> ed25519_verify(ByteSpan public_key, ByteSpan message,
                                                ByteSpan signature) {
  // A raw key that is not 32 bytes long yields null and ends as a set-up error, whereas a
  // signature that does not match, or is malformed, yields false.
  std::unique_ptr<EVP_PKEY, PkEvpFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
  std::unique_ptr<EVP_MD_CTX, PkMdCtxFree> ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 hashes the message itself. For the same reason the whole
  // message goes in with one call and cannot be fed in chunks.
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return std::unexpected(pk_failure("Ed25519 set-up"));
  const int result = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                                      message.size());
  ERR_clear_error();
  return result == 1;
}

std::expected<void, CryptoError> entropy(std::span<std::uint8_t> out) {
  // getentropy hands out at most 256 bytes a call.
  constexpr std::size_t max_entropy_call = 256;
  while (!out.empty()) {
    // A request for 600 bytes is served as 256, 256 and 88. getentropy fills the whole piece or
    // fails, so there is no short count to handle, but a later failure leaves the earlier pieces
    // filled.
    const std::size_t piece = std::min(out.size(), max_entropy_call);
    if (getentropy(out.data(), piece) != 0)
      return std::unexpected(CryptoError{std::strerror(errno)});
    out = out.subspan(piece);
  }
  return {};
}

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not read
// again.
void cleanse(std::span<std::uint8_t> secret) { OPENSSL_cleanse(secret.data(), secret.size()); }

} // namespace folvex_platform::crypto
