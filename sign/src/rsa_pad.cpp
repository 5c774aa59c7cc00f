/*
 * Checks RSA signatures with PKCS#1 v1.5 or PSS padding against a digest the caller has already
 * computed. Both verifiers first call encoded_message, which tests the key, raises the signature
 * to the public exponent and returns a block as long as the modulus bytes. The PKCS#1 path builds
 * the block it expects and compares it whole, while the PSS path unmasks the block and recomputes
 * its hash. An unusable key is an error, a signature that does not match is false, and tolerated
 * deviations are recorded in notes.
 */
#include <algorithm>

#include <fmt/format.h>

#include "folvex/platform/crypto_pk.h"
#include "folvex/sign/keys.h"

#include "internal.h"

namespace folvex_sign::rsa_pad {
namespace {

using folvex_platform::crypto::BigNum;

constexpr std::string_view note_length =
    "The RSA signature value does not have the length of the key's modulus (leading zero bytes "
    "dropped or added); it was read anyway.";
constexpr std::string_view note_digest_info =
    "The RSA signature's DigestInfo has no NULL parameter (older signers write it so); it was "
    "read anyway.";

SignError rsa_key_bad(const char *why) {
  return SignError::malformed(fmt::format("RSA key: {}", why));
}

} // namespace

// The inner optional is empty when the signature value can't belong to this key, which the
// verifiers turn into false; the outer error is kept for the key itself.
std::expected<std::optional<Bytes>, SignError>
encoded_message(ByteView modulus, ByteView exponent, ByteView signature, keys::Notes &notes) {
  const BigNum n = BigNum::from_bytes(modulus);
  const BigNum e = BigNum::from_bytes(exponent);
  if (n.bits() > max_modulus_bits)
    return std::unexpected(rsa_key_bad("modulus too large"));
  // An RSA modulus is a product of odd primes, so an even one is refused, as is one not larger
  // than the exponent.
  if (!n.is_odd() || BigNum::compare(n, e) <= 0)
    return std::unexpected(rsa_key_bad("invalid modulus"));
  if (!e.is_odd())
    return std::unexpected(rsa_key_bad("invalid exponent"));
  // Together with the test for an odd exponent this makes 3 the smallest one accepted.
  if (BigNum::compare(e, BigNum::from_u64(2)) < 0)
    return std::unexpected(rsa_key_bad("public exponent too small"));
  if (BigNum::compare(e, BigNum::from_u64(max_public_exponent)) > 0)
    return std::unexpected(rsa_key_bad("public exponent too large"));
  if (signature.size() != modulus.size())
    detail::add_note(notes, note_length);
  const BigNum s = BigNum::from_bytes(signature);
  // Zero stays zero under any exponent, and a value of n or more would be a second form of a
  // smaller one.
  if (s.is_zero() || BigNum::compare(s, n) >= 0)
    return std::optional<Bytes>{};
  // Padded on the left to the modulus length, so the leading zero octet of a PKCS#1 block is still
  // there to compare.
  return std::optional<Bytes>{BigNum::mod_exp(s, e, n).to_bytes(modulus.size())};
}

Bytes digest_info(keys::DigestAlg alg, ByteView digest, bool with_null) {
  const Bytes null = der::null();
  const Bytes id = with_null ? der::algorithm(alg.oid(), ByteView(null))
                             : der::algorithm(alg.oid(), std::nullopt);
  return der::seq({id, der::tlv(0x04, digest)});
}

// Hashes the seed with a four-octet big-endian counter until enough octets exist, then cuts the
// rest. With SHA-256 and a length of 223, seven blocks give 224 octets and one is dropped.
Bytes mgf1(keys::DigestAlg alg, ByteView seed, std::size_t length) {
  Bytes mask;
  std::uint32_t counter = 0;
  do {
    const std::uint8_t c[4] = {
        static_cast<std::uint8_t>(counter >> 24), static_cast<std::uint8_t>(counter >> 16),
        static_cast<std::uint8_t>(counter >> 8), static_cast<std::uint8_t>(counter)};
    const Bytes block = alg.digest({seed, ByteView(c, 4)});
    mask.insert(mask.end(), block.begin(), block.end());
    ++counter;
  } while (mask.size() < length);
  mask.resize(length);
  return mask;
}

std::expected<bool, SignError> verify_pkcs1(const keys::PublicKey &key, keys::DigestAlg alg,
                                            ByteView digest, ByteView signature,
                                            keys::Notes &notes) {
  SIGN_TRY(em, encoded_message(key.modulus, key.exponent, signature, notes));
  if (!*em)
    return false;
  const std::size_t k = key.modulus.size();
  // The form with NULL comes first, so the note is added only when the signature matches without
  // it.
  for (const bool with_null : {true, false}) {
    const Bytes t = digest_info(alg, digest, with_null);
    // At least eight 0xFF octets are required. For SHA-256 the DigestInfo with NULL has 51 octets,
    // so a 256-octet modulus gets 202 of them.
    if (k < t.size() + 3 || k - t.size() - 3 < 8)
      continue;
    Bytes expected{0x00, 0x01};
    expected.insert(expected.end(), k - t.size() - 3, 0xFF);
    expected.push_back(0x00);
    expected.insert(expected.end(), t.begin(), t.end());
    if (expected == **em) {
      if (!with_null)
        detail::add_note(notes, note_digest_info);
      return true;
    }
  }
  return false;
}

std::expected<bool, SignError> verify_pss(const keys::PublicKey &key, keys::DigestAlg alg,
                                          keys::DigestAlg mgf_digest, std::uint64_t salt_length,
                                          ByteView digest, ByteView signature, keys::Notes &notes) {
  SIGN_TRY(em, encoded_message(key.modulus, key.exponent, signature, notes));
  if (!*em || key.modulus.empty())
    return false;
  const std::size_t k = key.modulus.size();
  const std::size_t h_len = alg.output_len();
  // Counts the bits of the modulus from its first octet. Zero is handled apart because
  // __builtin_clz is undefined for it; 24 is taken off because the octet is widened to 32 bits.
  const std::size_t mod_bits =
      8 * k -
      static_cast<std::size_t>(key.modulus[0] == 0 ? 8 : __builtin_clz(key.modulus[0]) - 24);
  // The encoded message is one bit shorter than the modulus: 2048 bits give em_bits 2047 and
  // em_len 256, while 2049 bits give em_len 256 in a 257-octet block, whose extra first octet must
  // be zero.
  const std::size_t em_bits = mod_bits - 1;
  const std::size_t em_len = (em_bits + 7) / 8;
  const ByteView all(**em);
  if (k < em_len || !std::all_of(all.begin(), all.begin() + static_cast<long>(k - em_len),
                                 [](std::uint8_t b) { return b == 0; }))
    return false;
  const ByteView em2 = all.subspan(k - em_len);
  if (digest.size() != h_len || h_len >= em_len || em_len - h_len - 1 == 0)
    return false;
  if (em2.back() != 0xBC)
    return false;
  const std::size_t db_len = em_len - h_len - 1;
  const ByteView masked = em2.first(db_len);
  const ByteView h = em2.subspan(db_len, h_len);
  // These are the unused high bits of the first octet. With em_bits 2047 and em_len 256 there is
  // one, and the mask is 0x80.
  const std::size_t top_bits = 8 * em_len - em_bits;
  const std::uint8_t top_mask = static_cast<std::uint8_t>(0xFF << (8 - top_bits));
  if (top_bits > 0 && (masked[0] & top_mask) != 0)
    return false;
  Bytes db = mgf1(mgf_digest, h, db_len);
  for (std::size_t i = 0; i < db_len; ++i)
    db[i] ^= masked[i];
  if (top_bits > 0)
    db[0] &= static_cast<std::uint8_t>(~top_mask);
  std::size_t i = 0;
  while (i < db.size() && db[i] == 0)
    ++i;
  // After the zero padding a single 0x01 must separate the salt, whose length then has to equal
  // salt_length exactly.
  if (i == db.size() || db[i] != 0x01)
    return false;
  const ByteView salt = ByteView(db).subspan(i + 1);
  if (salt.size() != salt_length)
    return false;
  // The hash covers eight zero octets, the digest and the recovered salt, and must reproduce the h
  // found in the block.
  const std::uint8_t zeros[8] = {};
  const Bytes h2 = alg.digest({ByteView(zeros, 8), digest, salt});
  return std::equal(h2.begin(), h2.end(), h.begin(), h.end());
}

} // namespace folvex_sign::rsa_pad
