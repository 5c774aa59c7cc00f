/*
 * Holds the tables that map digest, signature and curve OIDs to the platform's primitives, and on
 * top of them reads keys, verifies signatures and makes new ones. A public key comes from
 * SubjectPublicKeyInfo and then takes either a ready digest through verify_noting or, for Ed25519,
 * the whole message through verify_message. A private key comes from PKCS#8, from generation,
 * which passes through the same PKCS#8 reader, or from an external signer. Verification returns
 * false for a signature that doesn't hold and an error for a key or algorithm it can't use.
 */
#include "folvex/sign/keys.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "folvex/platform/crypto.h"
#include "folvex/platform/crypto_pk.h"
#include "folvex/sign/ec512.h"

#include "internal.h"

namespace folvex_sign::keys {
namespace {

namespace pc = folvex_platform::crypto;
using pc::BigNum;

// One digest: its display name, dotted OID, output length in bytes and platform identifier.
struct DigestRow {
  std::string_view name;
  std::string_view oid;
  std::size_t length;
  pc::HashKind hash;
};

// Row order must equal the order of DigestAlg's values: the accessors index by value_ and from_oid
// casts a row index back to a value. Moving one row alone would give a digest another's OID and
// hash.
constexpr std::array<DigestRow, DigestAlg::count> digest_rows = {{
    {"SHA-1", "1.3.14.3.2.26", 20, pc::HashKind::Sha1},
    {"SHA-224", "2.16.840.1.101.3.4.2.4", 28, pc::HashKind::Sha224},
    {"SHA-256", "2.16.840.1.101.3.4.2.1", 32, pc::HashKind::Sha256},
    {"SHA-384", "2.16.840.1.101.3.4.2.2", 48, pc::HashKind::Sha384},
    {"SHA-512", "2.16.840.1.101.3.4.2.3", 64, pc::HashKind::Sha512},
    {"SHA-512/224", "2.16.840.1.101.3.4.2.5", 28, pc::HashKind::Sha512_224},
    {"SHA-512/256", "2.16.840.1.101.3.4.2.6", 32, pc::HashKind::Sha512_256},
    {"SHA3-224", "2.16.840.1.101.3.4.2.7", 28, pc::HashKind::Sha3_224},
    {"SHA3-256", "2.16.840.1.101.3.4.2.8", 32, pc::HashKind::Sha3_256},
    {"SHA3-384", "2.16.840.1.101.3.4.2.9", 48, pc::HashKind::Sha3_384},
    {"SHA3-512", "2.16.840.1.101.3.4.2.10", 64, pc::HashKind::Sha3_512},
    {"RIPEMD-160", "1.3.36.3.2.1", 20, pc::HashKind::Ripemd160},
}};

using SK = SignatureAlgorithm::Kind;
struct SigRow {
  std::string_view oid;
  SK kind;
  DigestAlg digest;
};

// The first twelve rows must keep the digest order of digest_rows, because
// PrivateKey::signature_algorithm indexes them by digest value: SHA-256 has value 2 and so gets
// the OID ending in 1.1.11. Later rows are found only by OID and may stand in any order.
constexpr std::array<SigRow, 27> signature_rows = {{
    {"1.2.840.113549.1.1.5", SK::RsaPkcs1, DigestAlg::Sha1},
    {"1.2.840.113549.1.1.14", SK::RsaPkcs1, DigestAlg::Sha224},
    {"1.2.840.113549.1.1.11", SK::RsaPkcs1, DigestAlg::Sha256},
    {"1.2.840.113549.1.1.12", SK::RsaPkcs1, DigestAlg::Sha384},
    {"1.2.840.113549.1.1.13", SK::RsaPkcs1, DigestAlg::Sha512},
    {"1.2.840.113549.1.1.15", SK::RsaPkcs1, DigestAlg::Sha512_224},
    {"1.2.840.113549.1.1.16", SK::RsaPkcs1, DigestAlg::Sha512_256},
    {"2.16.840.1.101.3.4.3.13", SK::RsaPkcs1, DigestAlg::Sha3_224},
    {"2.16.840.1.101.3.4.3.14", SK::RsaPkcs1, DigestAlg::Sha3_256},
    {"2.16.840.1.101.3.4.3.15", SK::RsaPkcs1, DigestAlg::Sha3_384},
    {"2.16.840.1.101.3.4.3.16", SK::RsaPkcs1, DigestAlg::Sha3_512},
    {"1.3.36.3.3.1.2", SK::RsaPkcs1, DigestAlg::Ripemd160},
    {"1.2.840.10045.4.1", SK::Ecdsa, DigestAlg::Sha1},
    {"1.2.840.10045.4.3.1", SK::Ecdsa, DigestAlg::Sha224},
    {"1.2.840.10045.4.3.2", SK::Ecdsa, DigestAlg::Sha256},
    {"1.2.840.10045.4.3.3", SK::Ecdsa, DigestAlg::Sha384},
    {"1.2.840.10045.4.3.4", SK::Ecdsa, DigestAlg::Sha512},
    {"2.16.840.1.101.3.4.3.9", SK::Ecdsa, DigestAlg::Sha3_224},
    {"2.16.840.1.101.3.4.3.10", SK::Ecdsa, DigestAlg::Sha3_256},
    {"2.16.840.1.101.3.4.3.11", SK::Ecdsa, DigestAlg::Sha3_384},
    {"2.16.840.1.101.3.4.3.12", SK::Ecdsa, DigestAlg::Sha3_512},
    {"0.4.0.127.0.7.1.1.4.1.1", SK::Ecdsa, DigestAlg::Sha1},
    {"0.4.0.127.0.7.1.1.4.1.2", SK::Ecdsa, DigestAlg::Sha224},
    {"0.4.0.127.0.7.1.1.4.1.3", SK::Ecdsa, DigestAlg::Sha256},
    {"0.4.0.127.0.7.1.1.4.1.4", SK::Ecdsa, DigestAlg::Sha384},
    {"0.4.0.127.0.7.1.1.4.1.5", SK::Ecdsa, DigestAlg::Sha512},
    {"0.4.0.127.0.7.1.1.4.1.6", SK::Ecdsa, DigestAlg::Ripemd160},
}};

constexpr std::string_view oid_rsa = "1.2.840.113549.1.1.1";
constexpr std::string_view oid_rsa_pss = "1.2.840.113549.1.1.10";
constexpr std::string_view oid_mgf1 = "1.2.840.113549.1.1.8";
constexpr std::string_view oid_ec = "1.2.840.10045.2.1";
constexpr std::string_view oid_ed25519 = "1.3.101.112";
constexpr std::string_view oid_p256 = "1.2.840.10045.3.1.7";
constexpr std::string_view oid_p384 = "1.3.132.0.34";

using PK = PublicKey::Kind;
struct CurveRow {
  std::string_view oid;
  PK kind;
  std::string_view name;
};
// Curves that from_spki recognises; a key on another curve is kept as PK::Other.
constexpr std::array<CurveRow, 6> curve_rows = {{
    {oid_p256, PK::P256, "P-256"},
    {oid_p384, PK::P384, "P-384"},
    {"1.3.132.0.35", PK::P521, "P-521"},
    {"1.3.36.3.3.2.8.1.1.7", PK::BrainpoolP256r1, "brainpoolP256r1"},
    {"1.3.36.3.3.2.8.1.1.11", PK::BrainpoolP384r1, "brainpoolP384r1"},
    {"1.3.36.3.3.2.8.1.1.13", PK::BrainpoolP512r1, "brainpoolP512r1"},
}};

// Gives nullptr for a kind without a row. spki, describe and ecdsa_platform dereference the result
// untested, so a new curve kind needs a row above before it can reach them.
const CurveRow *curve_of(PK kind) {
  for (const CurveRow &row : curve_rows) {
    if (row.kind == kind)
      return &row;
  }
  return nullptr;
}

// brainpoolP512r1 falls to nullopt here; verify_noting sends it to ecdsa_brainpool512 before it
// would dereference this result.
std::optional<pc::EcCurve> platform_curve(PK kind) {
  switch (kind) {
  case PK::P256:
    return pc::EcCurve::P256;
  case PK::P384:
    return pc::EcCurve::P384;
  case PK::P521:
    return pc::EcCurve::P521;
  case PK::BrainpoolP256r1:
    return pc::EcCurve::BrainpoolP256r1;
  case PK::BrainpoolP384r1:
    return pc::EcCurve::BrainpoolP384r1;
  default:
    return std::nullopt;
  }
}

SignError keys_bad(std::string why) { return SignError::malformed(std::move(why)); }

// Drops the one zero byte DER puts before an INTEGER whose top bit is set, so a 2048-bit modulus
// of 257 content bytes becomes 256. A lone zero byte stays.
Bytes strip_sign_byte(ByteView contents) {
  if (contents.size() >= 2 && contents[0] == 0)
    contents = contents.subspan(1);
  return Bytes(contents.begin(), contents.end());
}

Bytes rsa_public_key_der(const PublicKey &key) {
  return der::seq({der::uint(key.modulus), der::uint(key.exponent)});
}

// The digest named by an AlgorithmIdentifier inside PSS parameters.
std::expected<DigestAlg, SignError> pss_digest(const der::Tlv &alg, const char *missing) {
  SIGN_TRY(parts, alg.children());
  if (parts->empty())
    return std::unexpected(keys_bad(missing));
  // The first child is the digest's OID; parameters after it are ignored.
  SIGN_TRY(id, (*parts)[0].oid());
  auto found = DigestAlg::from_oid(*id);
  if (!found)
    return std::unexpected(SignError::unsupported(fmt::format("digest {}", *id)));
  return *found;
}

constexpr std::string_view note_raw =
    "The ECDSA signature is the raw r and s values instead of a DER sequence; it was read "
    "anyway.";
constexpr std::string_view note_not_canonical =
    "The ECDSA signature is not in canonical DER (trailing bytes, padding or a missing sign "
    "byte); it was read anyway.";

// Strictly less, as unsigned big-endian numbers, so the two may differ in length.
bool below(ByteView value, ByteView limit) {
  return BigNum::compare(BigNum::from_bytes(value), BigNum::from_bytes(limit)) < 0;
}

// True for empty input, which is how ecdsa_rs accepts a signature with nothing after its SEQUENCE.
bool all_zero(ByteView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// f is the field width in bytes and also the width of r and s. The digest is cut to its leftmost f
// bytes: SHA-512 on P-256 keeps 32 of 64, while SHA-256 on P-384 passes whole.
std::expected<bool, SignError> ecdsa_platform(const PublicKey &key, pc::EcCurve curve,
                                              ByteView digest, ByteView signature, Notes &notes) {
  const std::size_t f = pc::ec_field_bytes(curve);
  const SignError bad = keys_bad(fmt::format("{} key", curve_of(key.kind)->name));
  const auto rs = ecdsa_rs(signature, f, notes);
  if (!rs) // the key is judged first, so an unusable one stays an error
    return pc::ec_decode_point(curve, key.point) ? std::expected<bool, SignError>(false)
                                                 : std::unexpected(bad);
  const ByteView r = ByteView(*rs).first(f), s = ByteView(*rs).subspan(f);
  auto verified =
      pc::ecdsa_verify(curve, key.point, digest.first(std::min(digest.size(), f)), r, s);
  if (!verified)
    return std::unexpected(SignError::crypto(verified.error().text));
  if (*verified == pc::EcdsaCheck::BadPoint)
    return std::unexpected(bad);
  return *verified == pc::EcdsaCheck::Valid;
}

// ECDSA verification worked out here with ec512 for the curve that platform_curve leaves out.
std::expected<bool, SignError> ecdsa_brainpool512(const PublicKey &key, ByteView digest,
                                                  ByteView signature, Notes &notes) {
  const auto rs = ecdsa_rs(signature, 64, notes);
  if (!rs)
    return false;
  const SignError bad = keys_bad("brainpoolP512r1 key or signature");
  const auto curve = ec512::Curve::brainpool_p512r1();
  // Only the uncompressed form is read: 0x04, then 64 bytes each of x and y, 129 in all.
  if (!curve || key.point.size() != 129 || key.point[0] != 0x04)
    return std::unexpected(bad);
  const ec512::Num x = ec512::big(ByteView(key.point).subspan(1, 64));
  const ec512::Num y = ec512::big(ByteView(key.point).subspan(65, 64));
  // The range check comes before on_curve, which reduces modulo p and would take x + p for x.
  if (!curve->field().is_reduced(x) || !curve->field().is_reduced(y) || !curve->on_curve(x, y))
    return std::unexpected(bad);
  const BigNum n = BigNum::from_bytes(ec512::to_bytes(curve->n));
  const BigNum r = BigNum::from_bytes(ByteView(*rs).first(64));
  const BigNum s = BigNum::from_bytes(ByteView(*rs).subspan(64));
  // Both values must lie in 1 to n - 1. A zero s would have no inverse for the step below.
  if (r.is_zero() || s.is_zero() || BigNum::compare(r, n) >= 0 || BigNum::compare(s, n) >= 0)
    return false;
  // n is 512 bits long, so cutting to 64 whole bytes needs no bit shift; a shorter digest is used
  // as it is.
  const BigNum e =
      BigNum::mod(BigNum::from_bytes(digest.first(std::min<std::size_t>(digest.size(), 64))), n);
  const auto c = BigNum::mod_inverse(s, n);
  if (!c)
    return false;
  // With c = 1/s, the point R = (e * c)G + (r * c)Q must have an x equal to r modulo n.
  const ec512::Num u1 = ec512::big(BigNum::mod_mul(e, *c, n).to_bytes(64));
  const ec512::Num u2 = ec512::big(BigNum::mod_mul(r, *c, n).to_bytes(64));
  const ec512::Point G = std::pair{curve->gx, curve->gy};
  const ec512::Point Q = std::pair{x, y};
  const ec512::Point R = curve->add(curve->mul(u1, G), curve->mul(u2, Q));
  if (!R)
    return false;
  // x runs up to p - 1 and p is larger than n on this curve, so it has to be reduced before
  // comparing.
  const BigNum rx = BigNum::mod(BigNum::from_bytes(ec512::to_bytes(R->first)), n);
  return BigNum::compare(rx, r) == 0;
}

// --- Ed25519 point decoding (RFC 8032 5.1.3) and the small-order test ---

struct EdPoint {
  // Affine coordinates modulo p, as ed_decode and ed_double produce them.
  BigNum x, y;
};

// The field constants of edwards25519, computed once from small numbers. p must be set first
// because d and sqrt_m1 are reduced by it.
struct EdField {
  BigNum p, d, sqrt_m1;
  EdField() {
    // p = 2^255 - 19
    Bytes pb(32, 0xFF);
    // Big-endian: 7F FF ... FF is 2^255 - 1, and taking 18 off the last byte gives FF - 12 = ED in
    // hex.
    pb[0] = 0x7F;
    pb[31] = 0xED;
    p = BigNum::from_bytes(pb);
    // The curve constant d = -121665 / 121666; the subtraction from zero makes the negative
    // numerator.
    const BigNum num = BigNum::mod_sub(BigNum(), BigNum::from_u64(121665), p);
    d = BigNum::mod_mul(num, *BigNum::mod_inverse(BigNum::from_u64(121666), p), p);
    // sqrt(-1) = 2^((p-1)/4), with (p-1)/4 = 2^253 - 5
    Bytes qb(32, 0xFF);
    // 1F FF ... FF is 2^253 - 1, and 4 less ends in FB. The power works because 2 is not a square
    // modulo p, so 2^((p-1)/2) is -1 and the value computed here is a root of it.
    qb[0] = 0x1F;
    qb[31] = 0xFB;
    sqrt_m1 = BigNum::mod_exp(BigNum::from_u64(2), BigNum::from_bytes(qb), p);
  }
};

// The function-local static is built on first use, and the language makes that initialisation run
// once even with several threads.
const EdField &ed_field() {
  static const EdField field;
  return field;
}

// Recovers a point from y and the sign of x, or gives nullopt if the 32 bytes encode none.
std::optional<EdPoint> ed_decode(ByteView encoded) {
  if (encoded.size() != 32)
    return std::nullopt;
  const EdField &F = ed_field();
  // The encoding is little-endian and BigNum reads big-endian, so the bytes are reversed. The sign
  // bit then sits at the top of be[0] and must be saved before it is masked off.
  Bytes be(encoded.rbegin(), encoded.rend());
  const bool x0 = (be[0] & 0x80) != 0;
  be[0] &= 0x7F;
  const BigNum y = BigNum::from_bytes(be);
  // Refuses a second encoding of the same y, such as p + 1 for 1.
  if (BigNum::compare(y, F.p) >= 0)
    return std::nullopt;
  const BigNum one = BigNum::from_u64(1);
  const BigNum y2 = BigNum::mod_mul(y, y, F.p);
  // The curve equation gives x^2 = u / v with u = y^2 - 1 and v = dy^2 + 1. The candidate root u *
  // v^3 * (u * v^7)^((p-5)/8) needs no separate inversion.
  const BigNum u = BigNum::mod_sub(y2, one, F.p);
  const BigNum v = BigNum::mod_add(BigNum::mod_mul(F.d, y2, F.p), one, F.p);
  const BigNum v3 = BigNum::mod_mul(BigNum::mod_mul(v, v, F.p), v, F.p);
  const BigNum v7 = BigNum::mod_mul(BigNum::mod_mul(v3, v3, F.p), v, F.p);
  // (p - 5) / 8 = 2^252 - 3
  Bytes eb(32, 0xFF);
  // 0F FF ... FF is 2^252 - 1, and 2 less ends in FD.
  eb[0] = 0x0F;
  eb[31] = 0xFD;
  const BigNum exponent = BigNum::from_bytes(eb);
  BigNum x = BigNum::mod_mul(BigNum::mod_mul(u, v3, F.p),
                             BigNum::mod_exp(BigNum::mod_mul(u, v7, F.p), exponent, F.p), F.p);
  const BigNum vx2 = BigNum::mod_mul(v, BigNum::mod_mul(x, x, F.p), F.p);
  // If v * x^2 equals u the candidate is a root. If it equals -u, multiplying by sqrt(-1) makes it
  // one; otherwise u / v has no root and y belongs to no point.
  if (BigNum::compare(vx2, u) != 0) {
    if (BigNum::compare(vx2, BigNum::mod_sub(BigNum(), u, F.p)) != 0)
      return std::nullopt;
    x = BigNum::mod_mul(x, F.sqrt_m1, F.p);
  }
  // Zero has no odd counterpart, so a set sign bit is invalid here. This has to be tested before
  // the parity step, where negating zero would leave it zero.
  if (x.is_zero() && x0)
    return std::nullopt;
  if (x.is_odd() != x0)
    x = BigNum::mod_sub(BigNum(), x, F.p);
  return EdPoint{x, y};
}

// 2·P with the complete twisted Edwards formulas (a = -1).
EdPoint ed_double(const EdPoint &P) {
  // P must be on the curve: d is not a square modulo p, so for such points 1 + dx^2y^2 and 1 -
  // dx^2y^2 are never zero and both inverses dereferenced below exist.
  const EdField &F = ed_field();
  const BigNum xy = BigNum::mod_mul(P.x, P.y, F.p);
  const BigNum dxy2 = BigNum::mod_mul(F.d, BigNum::mod_mul(xy, xy, F.p), F.p);
  const BigNum one = BigNum::from_u64(1);
  const BigNum x3 =
      BigNum::mod_mul(BigNum::mod_add(xy, xy, F.p),
                      *BigNum::mod_inverse(BigNum::mod_add(one, dxy2, F.p), F.p), F.p);
  const BigNum sum =
      BigNum::mod_add(BigNum::mod_mul(P.x, P.x, F.p), BigNum::mod_mul(P.y, P.y, F.p), F.p);
  const BigNum y3 =
      BigNum::mod_mul(sum, *BigNum::mod_inverse(BigNum::mod_sub(one, dxy2, F.p), F.p), F.p);
  return EdPoint{x3, y3};
}

// Whether 8·P is the neutral element (0, 1).
bool ed_small_order(EdPoint P) {
  // Three doublings give 8P. The curve's cofactor is 8, so points of order 1, 2, 4 or 8 end at the
  // neutral element, while those with a component of the large prime order don't.
  for (int i = 0; i < 3; ++i)
    P = ed_double(P);
  return P.x.is_zero() && BigNum::compare(P.y, BigNum::from_u64(1)) == 0;
}

} // namespace

// --- digests ---

} // namespace folvex_sign::keys

namespace folvex_sign::detail {

// Lets the library's other sources reach the platform identifier without seeing the table, which
// is private to this source.
folvex_platform::crypto::HashKind hash_kind(keys::DigestAlg digest) {
  return keys::digest_rows[digest.value()].hash;
}

} // namespace folvex_sign::detail

namespace folvex_sign::keys {

std::string_view DigestAlg::name() const { return digest_rows[value_].name; }
std::string_view DigestAlg::oid() const { return digest_rows[value_].oid; }
std::size_t DigestAlg::output_len() const { return digest_rows[value_].length; }

// Compares the whole dotted string; an unlisted OID gives nullopt and the caller decides whether
// that is an error.
std::optional<DigestAlg> DigestAlg::from_oid(std::string_view dotted) {
  for (std::size_t i = 0; i < digest_rows.size(); ++i) {
    if (digest_rows[i].oid == dotted)
      return DigestAlg(static_cast<Value>(i));
  }
  return std::nullopt;
}

// The pieces are hashed as one continuous message, so {"ab", "c"} gives the same result as
// {"abc"}. Callers that need the boundaries to count must hash the lengths as well.
Bytes DigestAlg::digest(std::span<const ByteView> pieces) const {
  auto hasher = pc::Hasher::create(digest_rows[value_].hash);
  if (!hasher)
    return Bytes(output_len(), 0); // only when the provider lacks the function
  for (const ByteView piece : pieces)
    hasher->update(piece);
  auto out = hasher->finish();
  return out ? std::move(*out) : Bytes(output_len(), 0);
}

Bytes DigestAlg::digest(std::initializer_list<ByteView> pieces) const {
  return digest(std::span<const ByteView>(pieces.begin(), pieces.size()));
}

Bytes DigestAlg::digest_repeated(std::initializer_list<ByteView> pieces,
                                 std::uint32_t rounds) const {
  auto out = pc::digest_repeated(digest_rows[value_].hash, pieces, rounds);
  return out ? std::move(*out) : Bytes(output_len(), 0); // only when the provider lacks it
}

// --- public keys ---

std::expected<PublicKey, SignError> PublicKey::from_spki(const der::Tlv &spki_element) {
  SIGN_TRY(parts, spki_element.children());
  if (parts->size() != 2)
    return std::unexpected(keys_bad("SubjectPublicKeyInfo"));
  SIGN_TRY(alg, (*parts)[0].children());
  if (alg->empty())
    return std::unexpected(keys_bad("key algorithm"));
  SIGN_TRY(id, (*alg)[0].oid());
  SIGN_TRY(bits, (*parts)[1].bits());
  PublicKey key;
  // Keeps an unsupported key instead of failing, with the element's original bytes so that spki
  // can return them unchanged. Verifying with it later reports the description as unsupported.
  const auto other = [&](std::string description) {
    key.kind = PK::Other;
    key.description = std::move(description);
    key.spki_der.assign(spki_element.encoding.begin(), spki_element.encoding.end());
    return key;
  };
  if (*id == oid_rsa) {
    SIGN_TRY(inner, der::Tlv::only(*bits, false));
    SIGN_TRY(ints, inner->children());
    if (ints->size() != 2)
      return std::unexpected(keys_bad("RSAPublicKey"));
    key.kind = PK::Rsa;
    // Children are modulus, then exponent. Without the sign byte, the modulus size gives describe
    // its bit count.
    key.modulus = strip_sign_byte((*ints)[0].contents);
    key.exponent = strip_sign_byte((*ints)[1].contents);
    return key;
  }
  if (*id == oid_ec) {
    // Missing curve parameters give an unsupported key rather than a malformed one.
    if (alg->size() < 2)
      return other("elliptic curve ?");
    SIGN_TRY(curve, (*alg)[1].oid());
    for (const CurveRow &row : curve_rows) {
      if (row.oid == *curve) {
        key.kind = row.kind;
        // The point is stored as found, without a check that it lies on the curve; that waits
        // until a signature is verified.
        key.point.assign(bits->begin(), bits->end());
        return key;
      }
    }
    return other(fmt::format("elliptic curve {}", *curve));
  }
  if (*id == oid_ed25519) {
    key.kind = PK::Ed25519;
    key.point.assign(bits->begin(), bits->end());
    return key;
  }
  return other(fmt::format("public key algorithm {}", *id));
}

// Rebuilds the structure from the parsed fields. RSA carries a NULL parameter, Ed25519 none, and
// the curves their OID, matching what from_spki reads.
Bytes PublicKey::spki() const {
  switch (kind) {
  case PK::Rsa:
    return der::seq(
        {der::algorithm(oid_rsa, der::null()), der::bit_string(rsa_public_key_der(*this))});
  case PK::Ed25519:
    return der::seq({der::algorithm(oid_ed25519, std::nullopt), der::bit_string(point)});
  case PK::Other:
    return spki_der;
  default:
    return der::seq(
        {der::algorithm(oid_ec, der::oid(curve_of(kind)->oid)), der::bit_string(point)});
  }
}

std::string PublicKey::describe() const {
  switch (kind) {
  case PK::Rsa:
    // Counts whole bytes: a modulus of 256 bytes shows as 2048-bit, even if its top bit is clear.
    return fmt::format("RSA {}-bit", 8 * modulus.size());
  case PK::Ed25519:
    return "Ed25519";
  case PK::Other:
    return fmt::format("unsupported ({})", description);
  default:
    return fmt::format("ECDSA {}", curve_of(kind)->name);
  }
}

// The contents of the BIT STRING alone, without the algorithm. For an unsupported key they are
// read again from the stored encoding, and empty bytes come back if that fails.
Bytes PublicKey::key_bits() const {
  switch (kind) {
  case PK::Rsa:
    return rsa_public_key_der(*this);
  case PK::Other: {
    auto read = der::Tlv::read(spki_der, false);
    if (!read)
      return {};
    auto parts = read->first.children();
    if (!parts || parts->size() < 2)
      return {};
    auto bits = (*parts)[1].bits();
    return bits ? Bytes(bits->begin(), bits->end()) : Bytes{};
  }
  default:
    return point;
  }
}

// Takes a digest already computed with digest_alg. A signature algorithm that doesn't fit the
// key's type gives false, not an error; notes collects remarks on oddly encoded signatures that
// were still read.
std::expected<bool, SignError> PublicKey::verify_noting(const SignatureAlgorithm &alg,
                                                        DigestAlg digest_alg, ByteView digest,
                                                        ByteView signature, Notes &notes) const {
  switch (kind) {
  case PK::Rsa:
    if (alg.kind == SK::RsaPkcs1)
      return rsa_pad::verify_pkcs1(*this, digest_alg, digest, signature, notes);
    if (alg.kind == SK::RsaPss)
      return rsa_pad::verify_pss(*this, digest_alg, alg.mgf_digest, alg.salt_length, digest,
                                 signature, notes);
    return false;
  case PK::Ed25519:
    return std::unexpected(SignError::unsupported("Ed25519 signs the message, not a digest"));
  case PK::Other:
    return std::unexpected(SignError::unsupported(description));
  case PK::BrainpoolP512r1:
    if (alg.kind != SK::Ecdsa)
      return false;
    return ecdsa_brainpool512(*this, digest, signature, notes);
  default:
    if (alg.kind != SK::Ecdsa)
      return false;
    // The kinds without a platform curve are handled in the cases above, so the optional holds a
    // value here.
    return ecdsa_platform(*this, *platform_curve(kind), digest, signature, notes);
  }
}

// For Ed25519 only, which signs the message itself; RSA and ECDSA keys get false and belong in
// verify_noting.
std::expected<bool, SignError> PublicKey::verify_message(const SignatureAlgorithm &alg,
                                                         ByteView message,
                                                         ByteView signature) const {
  if (kind == PK::Other)
    return std::unexpected(SignError::unsupported(description));
  if (kind != PK::Ed25519 || alg.kind != SK::Ed25519)
    return false;
  // The key is decoded before the signature is looked at, so a bad key is reported as an error
  // whatever the signature holds.
  const auto A = ed_decode(point);
  if (!A)
    return std::unexpected(keys_bad("Ed25519 key"));
  if (signature.size() != 64)
    return false;
  // OpenSSL accepts small-order keys and R values; such signatures prove nothing.
  if (ed_small_order(*A))
    return false;
  // The first 32 bytes are the point R and the last 32 the scalar S. Decoding here only filters;
  // the platform still does the whole check below.
  const auto R = ed_decode(signature.first(32));
  if (!R || ed_small_order(*R))
    return false;
  auto verified = pc::ed25519_verify(point, message, signature);
  if (!verified)
    return std::unexpected(SignError::crypto(verified.error().text));
  return *verified;
}

// --- signature algorithms ---

std::expected<SignatureAlgorithm, SignError> signature_algorithm(const der::Tlv &algorithm) {
  SIGN_TRY(parts, algorithm.children());
  if (parts->empty())
    return std::unexpected(keys_bad("empty algorithm"));
  SIGN_TRY(id, (*parts)[0].oid());
  for (const SigRow &row : signature_rows) {
    // The zero salt length and SHA-1 mask digest just fill the fields; verify_noting passes them
    // on for RSA-PSS alone.
    if (row.oid == *id)
      return SignatureAlgorithm{row.kind, row.digest, 0, DigestAlg::Sha1};
  }
  if (*id == oid_ed25519)
    return SignatureAlgorithm{SK::Ed25519, std::nullopt, 0, DigestAlg::Sha1};
  // The OID of a bare key type says nothing about the digest, so it is left empty here and for
  // plain RSA, and the caller has to take it from elsewhere.
  if (*id == oid_ec)
    return SignatureAlgorithm{SK::Ecdsa, std::nullopt, 0, DigestAlg::Sha1};
  if (*id == oid_rsa)
    return SignatureAlgorithm{SK::RsaPkcs1, std::nullopt, 0, DigestAlg::Sha1};
  if (*id == oid_rsa_pss) {
    std::optional<der::Tlv> params;
    if (parts->size() > 1)
      params = (*parts)[1];
    SIGN_TRY(pss, pss_params(params));
    return SignatureAlgorithm{SK::RsaPss, pss->digest, pss->salt_length, pss->mgf_digest};
  }
  return std::unexpected(SignError::unsupported(fmt::format("signature algorithm {}", *id)));
}

std::expected<PssParams, SignError> pss_params(const std::optional<der::Tlv> &params) {
  PssParams out;
  // Absent parameters, or ones that aren't a SEQUENCE, leave PssParams at its initial values.
  if (!params || params->tag != 0x30)
    return out;
  SIGN_TRY(fields, params->children());
  for (const der::Tlv &field : *fields) {
    // Context tags [0], [1] and [2] are hash, mask function and salt length. Others, such as the
    // trailer field [3], are skipped, and a field left out keeps its initial value.
    if (field.tag != 0xA0 && field.tag != 0xA1 && field.tag != 0xA2)
      continue;
    SIGN_TRY(inner, der::Tlv::only(field.contents, field.ber));
    if (field.tag == 0xA0) {
      SIGN_TRY(digest, pss_digest(*inner, "PSS hash"));
      out.digest = *digest;
    } else if (field.tag == 0xA1) {
      // The mask function is itself an AlgorithmIdentifier: the MGF1 OID, then a nested identifier
      // naming its hash. That hash may differ from the message digest, so it is stored separately.
      SIGN_TRY(mgf, inner->children());
      const SignError other =
          SignError::unsupported("PSS mask generation function other than MGF1");
      if (mgf->empty())
        return std::unexpected(other);
      SIGN_TRY(id, (*mgf)[0].oid());
      if (*id != oid_mgf1)
        return std::unexpected(other);
      if (mgf->size() < 2)
        return std::unexpected(keys_bad("MGF1 hash"));
      SIGN_TRY(digest, pss_digest((*mgf)[1], "MGF1 hash"));
      out.mgf_digest = *digest;
    } else {
      SIGN_TRY(salt, inner->u64());
      out.salt_length = *salt;
    }
  }
  return out;
}

// Gives r and s as 2 * w bytes, each left-padded to w. Two INTEGERs in a SEQUENCE are tried first,
// then raw values of exactly that size. On P-256 w is 32, so 64 bytes come out either way.
std::optional<Bytes> ecdsa_rs(ByteView signature, std::size_t w, Notes &notes) {
  auto read = der::Tlv::read(signature, false);
  std::optional<std::vector<der::Tlv>> ints;
  // Zero bytes after the SEQUENCE are tolerated, since signatures may sit in zero-padded space;
  // other trailing data rules the DER reading out.
  if (read && read->first.tag == 0x30 && all_zero(read->second)) {
    auto parts = read->first.children();
    if (parts && parts->size() == 2 && (*parts)[0].tag == 0x02 && (*parts)[1].tag == 0x02)
      ints = std::move(*parts);
  }
  if (ints) {
    bool odd = !read->second.empty();
    for (const der::Tlv &i : *ints) {
      const ByteView c = i.contents;
      // For a first byte of 00, the next must have its top bit set: 00 C1 is canonical, 00 41 has
      // needless padding, and C1 alone lacks its sign byte. All three are read as unsigned values.
      odd = odd || c.empty() || (c[0] & 0x80) != 0 ||
            (c.size() > 1 && c[0] == 0 && (c[1] & 0x80) == 0);
    }
    if (odd)
      detail::add_note(notes, note_not_canonical);
    Bytes out;
    for (const der::Tlv &i : *ints) {
      ByteView c = i.contents;
      while (!c.empty() && c[0] == 0)
        c = c.subspan(1);
      // Checked after the zeros are gone, so 33 bytes starting with 00 still fit a width of 32. It
      // also keeps w - c.size() below from wrapping round.
      if (c.size() > w)
        return std::nullopt;
      out.insert(out.end(), w - c.size(), 0);
      out.insert(out.end(), c.begin(), c.end());
    }
    return out;
  }
  if (signature.size() != 2 * w)
    return std::nullopt;
  detail::add_note(notes, note_raw);
  return Bytes(signature.begin(), signature.end());
}

// --- private keys ---

namespace {

// What signing needs for one curve: width is the scalar size in bytes and hmac the hash that
// drives nonce generation, which stays the same whatever digest the message uses.
struct EcSecretCurve {
  pc::EcCurve curve;
  PK kind;
  std::size_t width;
  pc::HashKind hmac;
  const char *bad;
};

constexpr EcSecretCurve ec_p256{pc::EcCurve::P256, PK::P256, 32, pc::HashKind::Sha256, "P-256 key"};
constexpr EcSecretCurve ec_p384{pc::EcCurve::P384, PK::P384, 48, pc::HashKind::Sha384, "P-384 key"};

constexpr std::size_t min_scalar_bytes = 24; // shorter scalars are not keys of these curves

std::expected<PrivateKey, SignError> ec_private(const EcSecretCurve &c, ByteView scalar,
                                                ByteView der) {
  if (scalar.size() < min_scalar_bytes || scalar.size() > c.width)
    return std::unexpected(keys_bad(c.bad));
  // Some encoders drop leading zeros, so the scalar is padded on the left to the curve's width: 31
  // bytes on P-256 gain one 00.
  Bytes padded(c.width - scalar.size(), 0);
  padded.insert(padded.end(), scalar.begin(), scalar.end());
  SecretBytes secret(std::move(padded));
  // A private scalar must lie in 1 to n - 1.
  if (all_zero(secret.view()) || !below(secret.view(), pc::ec_order(c.curve)))
    return std::unexpected(keys_bad(c.bad));
  // The public point is derived from the scalar, so a public key stored beside it in the file is
  // not consulted.
  auto point = pc::ec_public_point(c.curve, secret.view());
  if (!point)
    return std::unexpected(SignError::crypto(point.error().text));
  PrivateKey key;
  key.inner = c.kind == PK::P256 ? PrivateKey::Inner::P256 : PrivateKey::Inner::P384;
  key.scalar = std::move(secret);
  key.public_key.kind = c.kind;
  key.public_key.point = std::move(*point);
  key.pkcs8.assign(der.begin(), der.end());
  return key;
}

// The curve comes from the outer algorithm's parameters if present, otherwise from the optional
// [0] field inside the EC key. Only P-256 and P-384 can sign here, though more curves can be
// verified.
std::expected<PrivateKey, SignError> ec_from_pkcs8(const std::vector<der::Tlv> &alg, ByteView inner,
                                                   ByteView der) {
  SIGN_TRY(ec_key, der::Tlv::only(inner, false));
  SIGN_TRY(fields, ec_key->children());
  if (fields->size() < 2)
    return std::unexpected(keys_bad("ECPrivateKey"));
  SIGN_TRY(scalar, (*fields)[1].expect(0x04, "EC private key"));
  std::string curve;
  if (alg.size() > 1) {
    SIGN_TRY(id, alg[1].oid());
    curve = std::move(*id);
  } else {
    const auto params = std::find_if(fields->begin(), fields->end(),
                                     [](const der::Tlv &t) { return t.tag == 0xA0; });
    // Starts as an error, so a missing field and an unreadable one end the same way below.
    std::expected<std::string, SignError> id = std::unexpected(keys_bad("EC curve"));
    if (params != fields->end()) {
      auto named = der::Tlv::only(params->contents, false);
      if (named)
        id = named->oid();
    }
    if (!id)
      return std::unexpected(keys_bad("EC curve"));
    curve = std::move(*id);
  }
  if (curve == oid_p384)
    return ec_private(ec_p384, scalar->contents, der);
  if (curve == oid_p256)
    return ec_private(ec_p256, scalar->contents, der);
  return std::unexpected(SignError::unsupported(fmt::format("elliptic curve {}", curve)));
}

std::expected<PrivateKey, SignError> rsa_from_pkcs8(ByteView inner, ByteView der) {
  SIGN_TRY(rsa_key, der::Tlv::only(inner, false));
  SIGN_TRY(fields, rsa_key->children());
  // An RSAPrivateKey starts with version, modulus and public exponent, hence indexes 1 and 2
  // below.
  if (fields->size() < 3)
    return std::unexpected(keys_bad("RSAPrivateKey"));
  auto held = pc::RsaKey::from_der(der, inner, min_rsa_private_bits, max_rsa_private_bits);
  if (!held)
    return std::unexpected(keys_bad(fmt::format("RSA private key: {}", held.error())));
  PrivateKey key;
  key.inner = PrivateKey::Inner::Rsa;
  // Copies of the PrivateKey share this one platform key through the pointer.
  key.rsa = std::make_shared<const pc::RsaKey>(std::move(*held));
  key.public_key.kind = PK::Rsa;
  key.public_key.modulus = strip_sign_byte((*fields)[1].contents);
  key.public_key.exponent = strip_sign_byte((*fields)[2].contents);
  key.pkcs8.assign(der.begin(), der.end());
  return key;
}

// bits2int of RFC 6979: the leftmost qlen bits (qlen a multiple of 8 here).
Bytes leftmost(ByteView digest, std::size_t width) {
  // Shorter input comes back whole and unpadded: a 32-byte digest stays 32 bytes for a width of
  // 48.
  return Bytes(digest.begin(), digest.begin() + static_cast<long>(std::min(digest.size(), width)));
}

// The RFC 6979 HMAC-DRBG over the curve's own HMAC; calls attempt with each candidate nonce
// until it gives a signature.
std::expected<Bytes, SignError> ec_sign(const EcSecretCurve &c, ByteView scalar,
                                        DigestAlg digest_alg, ByteView message) {
  const Bytes h1 = digest_alg.digest({message});
  // e is what gets signed. The generator is seeded with e modulo n instead, written at full scalar
  // width, as RFC 6979 asks.
  const Bytes e = leftmost(h1, c.width);
  const Bytes n = pc::ec_order(c.curve);
  const BigNum bn_n = BigNum::from_bytes(n);
  SecretBytes h1_reduced(BigNum::mod(BigNum::from_bytes(e), bn_n).to_bytes(c.width));
  const std::size_t hl = pc::digest_size(c.hmac);
  // The starting state of RFC 6979: V all ones by byte, K all zeros. The block size follows the
  // curve's HMAC, not the message digest.
  Bytes v(hl, 0x01), k(hl, 0x00);
  const auto mac = [&](std::initializer_list<ByteView> parts) -> std::expected<void, SignError> {
    auto out = pc::hmac(c.hmac, k, parts);
    if (!out)
      return std::unexpected(SignError::crypto("ECDSA signing failed"));
    // The old key can be wiped only after the HMAC that reads it has finished.
    pc::cleanse(k);
    k = std::move(*out);
    return {};
  };
  const auto next_v = [&]() -> std::expected<void, SignError> {
    auto out = pc::hmac(c.hmac, k, {v});
    if (!out)
      return std::unexpected(SignError::crypto("ECDSA signing failed"));
    v = std::move(*out);
    return {};
  };
  const std::uint8_t zero = 0, one = 1;
  // Seeds the state in two rounds, with separator 00 and then 01, each mixing in the private
  // scalar and the reduced digest. The same key and message therefore give the same nonce.
  for (const std::uint8_t *sep : {&zero, &one}) {
    if (auto r = mac({v, ByteView(sep, 1), scalar, h1_reduced.view()}); !r)
      return std::unexpected(r.error());
    if (auto r = next_v(); !r)
      return std::unexpected(r.error());
  }
  while (true) {
    Bytes t;
    // Gathers HMAC blocks until the width is reached; for both curves here one block is already
    // enough, 32 bytes for P-256 and 48 for P-384.
    while (t.size() < c.width) {
      if (auto r = next_v(); !r)
        return std::unexpected(r.error());
      t.insert(t.end(), v.begin(), v.end());
    }
    SecretBytes nonce(leftmost(t, c.width));
    pc::cleanse(t);
    // A candidate outside 1 to n - 1 is dropped rather than reduced, which would favour some
    // nonces over others.
    if (!all_zero(nonce.view()) && below(nonce.view(), n)) {
      auto signed_ = pc::ecdsa_sign_with_nonce(c.curve, scalar, e, nonce.view());
      if (!signed_)
        return std::unexpected(SignError::crypto("ECDSA signing failed"));
      // An empty inner value means this nonce gave no usable signature, so the loop goes on to the
      // next one.
      if (*signed_) {
        pc::cleanse(k);
        return der::seq({der::uint((*signed_)->first), der::uint((*signed_)->second)});
      }
    }
    // K and V must change before another try, so that a rejected candidate isn't linked straight
    // to the next.
    if (auto r = mac({v, ByteView(&zero, 1)}); !r)
      return std::unexpected(r.error());
    if (auto r = next_v(); !r)
      return std::unexpected(r.error());
  }
}

// New signatures are limited to these three digests; verification reads the wider set in the
// tables.
std::optional<pc::HashKind> new_signature_hash(DigestAlg digest) {
  switch (digest.value()) {
  case DigestAlg::Sha256:
    return pc::HashKind::Sha256;
  case DigestAlg::Sha384:
    return pc::HashKind::Sha384;
  case DigestAlg::Sha512:
    return pc::HashKind::Sha512;
  default:
    return std::nullopt;
  }
}

// Indexed by DigestAlg's value like digest_rows, so SHA-384 with value 3 gives the OID ending in
// 4.3.3.
constexpr std::array<std::string_view, DigestAlg::count> ecdsa_sig_oids = {
    "1.2.840.10045.4.1",       "1.2.840.10045.4.3.1",     "1.2.840.10045.4.3.2",
    "1.2.840.10045.4.3.3",     "1.2.840.10045.4.3.4",     "1.2.840.10045.4.3.2",
    "1.2.840.10045.4.3.2",     "2.16.840.1.101.3.4.3.9",  "2.16.840.1.101.3.4.3.10",
    "2.16.840.1.101.3.4.3.11", "2.16.840.1.101.3.4.3.12", "0.4.0.127.0.7.1.1.4.1.6",
};

} // namespace

// The old bytes are wiped first, because the vector may free its buffer on assignment. Without the
// self-assignment test the secret would be wiped and then copied from itself.
SecretBytes &SecretBytes::operator=(const SecretBytes &other) {
  if (this != &other) {
    pc::cleanse(bytes_);
    bytes_ = other.bytes_;
  }
  return *this;
}

SecretBytes::~SecretBytes() { pc::cleanse(bytes_); }

// Needs version, algorithm and an OCTET STRING with the key; further fields such as attributes are
// allowed and ignored. The inner format depends on the algorithm's OID.
std::expected<PrivateKey, SignError> PrivateKey::from_pkcs8(ByteView der) {
  SIGN_TRY(info, der::Tlv::only(der, false));
  SIGN_TRY(fields, info->children());
  if (fields->size() < 3)
    return std::unexpected(keys_bad("PrivateKeyInfo"));
  SIGN_TRY(alg, (*fields)[1].children());
  if (alg->empty())
    return std::unexpected(keys_bad("key algorithm"));
  SIGN_TRY(id, (*alg)[0].oid());
  SIGN_TRY(key, (*fields)[2].expect(0x04, "private key"));
  if (*id == oid_ec)
    return ec_from_pkcs8(*alg, key->contents, der);
  if (*id == oid_rsa)
    return rsa_from_pkcs8(key->contents, der);
  return std::unexpected(SignError::unsupported(fmt::format("private key algorithm {}", *id)));
}

std::expected<PrivateKey, SignError> PrivateKey::generate_rsa(std::uint64_t bits) {
  if (bits != 2048 && bits != 3072 && bits != 4096)
    return std::unexpected(SignError::unsupported(fmt::format("{}-bit RSA keys", bits)));
  auto encoded = pc::RsaKey::generate_pkcs8(bits);
  if (!encoded)
    return std::unexpected(SignError::crypto(encoded.error().text == "RSA key encoding"
                                                 ? "RSA key encoding failed"
                                                 : "RSA key generation failed"));
  // Reading the new key back applies the same checks as to an imported one. The reader keeps its
  // own copy of the encoding, so this buffer can be wiped.
  auto key = from_pkcs8(*encoded);
  pc::cleanse(*encoded);
  return key;
}

std::expected<PrivateKey, SignError> PrivateKey::generate_p256() {
  const Bytes n = pc::ec_order(pc::EcCurve::P256);
  Bytes scalar(32);
  // Draws 32 fresh bytes until they fall in 1 to n - 1, which keeps the choice uniform; reducing
  // modulo n would not.
  do {
    if (auto got = pc::entropy(scalar); !got)
      return std::unexpected(SignError::crypto(fmt::format("no randomness: {}", got.error().text)));
  } while (all_zero(scalar) || !below(scalar, n));
  auto point = pc::ec_public_point(pc::EcCurve::P256, scalar);
  if (!point) {
    pc::cleanse(scalar);
    return std::unexpected(SignError::crypto(point.error().text));
  }
  // The curve is named only in the outer algorithm below, so the [0] field is left out; [1]
  // carries the public point.
  const Bytes ec_key = der::seq(
      {der::uint(Bytes{1}), der::tlv(0x04, scalar), der::tlv(0xA1, der::bit_string(*point))});
  const Bytes alg = der::seq({der::oid(oid_ec), der::oid(oid_p256)});
  Bytes info = der::seq({der::uint(Bytes{}), alg, der::tlv(0x04, ec_key)});
  auto key = from_pkcs8(info);
  pc::cleanse(scalar);
  pc::cleanse(const_cast<Bytes &>(ec_key));
  pc::cleanse(info);
  return key;
}

// The private part stays with the signer, so the scalar, RSA key and PKCS#8 bytes remain unset.
// The certificate's key supplies the type that signature_algorithm goes by.
PrivateKey PrivateKey::from_external(std::shared_ptr<const ExternalKey> key,
                                     PublicKey certificate_key) {
  PrivateKey out;
  out.inner = Inner::External;
  out.external = std::move(key);
  out.public_key = std::move(certificate_key);
  return out;
}

// RSA identifiers carry a NULL parameter and ECDSA ones none. Each kind other than RSA gets an
// ECDSA OID.
Bytes PrivateKey::signature_algorithm(DigestAlg digest) const {
  if (public_key.kind == PK::Rsa) {
    const Bytes null = der::null();
    return der::algorithm(signature_rows[digest.value()].oid, ByteView(null));
  }
  return der::algorithm(ecdsa_sig_oids[digest.value()], std::nullopt);
}

// Takes the message, not its digest, since each signer below is handed the digest choice and the
// whole message. The digest limit is applied first and so binds external signers too.
std::expected<Bytes, SignError> PrivateKey::sign(DigestAlg digest, ByteView message) const {
  const auto hash = new_signature_hash(digest);
  if (!hash)
    return std::unexpected(
        SignError::unsupported(fmt::format("{} for new signatures", digest.name())));
  switch (inner) {
  case Inner::Rsa: {
    auto signature = rsa->sign(*hash, message);
    if (!signature)
      return std::unexpected(SignError::crypto("RSA signing failed"));
    return std::move(*signature);
  }
  case Inner::P256:
    return ec_sign(ec_p256, scalar.view(), digest, message);
  case Inner::P384:
    return ec_sign(ec_p384, scalar.view(), digest, message);
  case Inner::External:
    return external->sign(digest, message);
  }
  return std::unexpected(SignError::crypto("unknown key"));
}

} // namespace folvex_sign::keys
