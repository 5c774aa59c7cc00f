/*
 * Derives keys and MACs from passwords, decrypts CBC content and limits the derivation work one
 * file may demand. When a file is read, its iteration count is first charged to a
 * DerivationBudget; then pkcs12_kdf (over a bmp() password) or pbkdf2 (over the raw password
 * bytes) makes the key for Cipher::decrypt or hmac. Errors of the platform library come back as
 * crypto errors, while lengths that do not fit the cipher read as a wrong password. The one state
 * shared between calls is the atomic count of decryptions.
 */
#include <atomic>

#include <fmt/format.h>

#include "folvex/platform/crypto.h"
#include "folvex/platform/crypto_pk.h"
#include "folvex/sign/pkcs12_pbe.h"

#include "internal.h"

namespace folvex_sign::pkcs12 {
namespace {

namespace pc = folvex_platform::crypto;
using keys::DigestAlg;

// Cipher::decrypt raises this on entry, so calls it then refuses for a bad length count too.
// Relaxed order is enough because no other data is published through it.
std::atomic<std::uint64_t> p12c_decryptions{0};

// The digests the derivations and MACs of digital-ID files use: SHA-1 and SHA-2.
std::optional<pc::HashKind> p12c_hash(DigestAlg digest) {
  // This relies on the order of DigestAlg's values: whatever is numbered up to Sha512 passes.
  // open_check_mac makes the same comparison, so the two must change together.
  if (digest.value() > DigestAlg::Sha512)
    return std::nullopt;
  return detail::hash_kind(digest);
}

// The digest's input block length, which the PKCS#12 derivation fills to.
std::size_t p12c_block(DigestAlg digest) {
  switch (digest.value()) {
  case DigestAlg::Sha384:
  case DigestAlg::Sha512:
  case DigestAlg::Sha512_224:
  case DigestAlg::Sha512_256:
    return 128;
  case DigestAlg::Sha3_224:
    return 144;
  case DigestAlg::Sha3_256:
    return 136;
  case DigestAlg::Sha3_384:
    return 104;
  case DigestAlg::Sha3_512:
    return 72;
  default:
    return 64;
  }
}

// The bytes repeated and cut to v times the rounded-up quotient of their length by v.
Bytes p12c_fill(ByteView bytes, std::size_t v) {
  if (bytes.empty())
    return {};
  // With v = 64, a 20-byte salt fills 64 bytes and a 65-byte one fills 128. Empty input has
  // already returned empty, which also keeps the modulo below from dividing by zero.
  const std::size_t size = v * ((bytes.size() + v - 1) / v);
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i)
    out[i] = bytes[i % bytes.size()];
  return out;
}

// Big-endian, high byte first. A value above 0xFFFF would lose its upper bits, so bmp() splits
// those into surrogates before calling.
void p12c_put_unit(Bytes &out, std::uint32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
  out.push_back(static_cast<std::uint8_t>(unit));
}

} // namespace

std::expected<void, SignError> DerivationBudget::take(std::uint64_t rounds) {
  // A stated count of zero is charged as one round, so no request is free.
  const std::uint64_t asked = std::max<std::uint64_t>(rounds, 1);
  // Comparing with what is left, instead of adding to used_, keeps a huge count from wrapping
  // round. With a limit of 10,000,000 and 9,999,999 used, asking for 2 is refused and used_ stays
  // as it was.
  if (asked > limit_ - std::min(used_, limit_)) {
    if (limit_ == max_derivation_rounds)
      return std::unexpected(SignError::unsupported(
          "PKCS #12 files that ask for more than 10,000,000 key-derivation iterations"));
    return std::unexpected(SignError::unsupported(fmt::format(
        "PKCS #12 files that ask for more than {} key-derivation iterations", limit_)));
  }
  used_ += asked;
  return {};
}

// Zero for RC2 means that the length is not fixed by the cipher; decrypt skips its key-length test
// for that value.
std::size_t Cipher::key_len() const {
  switch (value_) {
  case Aes128Cbc:
    return 16;
  case Aes192Cbc:
  case DesEde3Cbc:
    return 24;
  case Aes256Cbc:
    return 32;
  case Rc2Cbc:
    return 0;
  }
  return 0;
}

std::size_t Cipher::block_len() const { return value_ == DesEde3Cbc || value_ == Rc2Cbc ? 8 : 16; }

std::expected<Bytes, SignError> Cipher::decrypt(std::size_t rc2_bits, ByteView key, ByteView iv,
                                                ByteView data) const {
  p12c_decryptions.fetch_add(1, std::memory_order_relaxed);
  // CBC works on whole blocks, so 20 bytes under AES are refused before the platform call. RC2
  // keys pass at differing lengths because the schemes in use derive 5 or 16 bytes.
  if ((value_ != Rc2Cbc && key.size() != key_len()) || iv.size() != block_len() || data.empty() ||
      data.size() % block_len() != 0)
    return std::unexpected(SignError::wrong_password());
  // value_ is the index, so these rows must stay in the order of Cipher's values.
  static constexpr pc::CbcCipher platform[] = {pc::CbcCipher::Aes128, pc::CbcCipher::Aes192,
                                               pc::CbcCipher::Aes256, pc::CbcCipher::DesEde3,
                                               pc::CbcCipher::Rc2};
  auto plain = pc::cbc_decrypt(platform[value_], rc2_bits, key, iv, data);
  if (!plain)
    return std::unexpected(SignError::crypto(plain.error().message()));
  // The outer result reports a failure of the library; an empty inner value means that the data
  // gave no plaintext under this key.
  if (!*plain)
    return std::unexpected(SignError::wrong_password());
  return std::move(**plain);
}

std::uint64_t Cipher::decryptions() { return p12c_decryptions.load(std::memory_order_relaxed); }

// The id byte separates outputs made from one password and salt: callers pass 1 for a key, 2 for
// an IV and 3 for a MAC key. Each pass yields one digest, so 24 bytes over SHA-1 take two passes
// of 20 bytes, and the last 16 are cut off.
Bytes pkcs12_kdf(DigestAlg digest, ByteView password, ByteView salt, std::uint8_t id,
                 std::uint32_t count, std::size_t length) {
  const std::size_t v = p12c_block(digest);
  const Bytes d(v, id);
  Bytes i = p12c_fill(salt, v);
  const Bytes p = p12c_fill(password, v);
  i.insert(i.end(), p.begin(), p.end());
  Bytes out;
  out.reserve(length + digest.output_len());
  while (out.size() < length) {
    const Bytes a = digest.digest_repeated({d, i}, count);
    out.insert(out.end(), a.begin(), a.end());
    if (out.size() >= length)
      break;
    Bytes b(v);
    for (std::size_t k = 0; k < v; ++k)
      b[k] = a[k % a.size()];
    // Each v-byte block of I becomes (block + B + 1) mod 2^(8v), big-endian.
    for (std::size_t start = 0; start < i.size(); start += v) {
      // Starting the carry at 1 supplies the + 1 of the formula, and dropping the carry out of the
      // first byte is the modulus. A last byte of 0xFF with a B byte of 0x00 stores 0x00 and
      // carries 1.
      unsigned carry = 1;
      for (std::size_t k = v; k-- > 0;) {
        const unsigned sum = i[start + k] + b[k] + carry;
        i[start + k] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
      }
    }
  }
  pc::cleanse(i);
  out.resize(length);
  return out;
}

std::expected<Bytes, SignError> pbkdf2(DigestAlg digest, ByteView password, ByteView salt,
                                       std::uint32_t count, std::size_t length) {
  const auto hash = p12c_hash(digest);
  if (!hash)
    return std::unexpected(SignError::unsupported(fmt::format("PBKDF2 with {}", digest.name())));
  auto key = pc::pbkdf2_hmac(*hash, password, salt, count, length);
  if (!key)
    return std::unexpected(SignError::crypto(key.error().message()));
  return std::move(*key);
}

std::expected<Bytes, SignError> hmac(DigestAlg digest, ByteView key, ByteView data) {
  const auto hash = p12c_hash(digest);
  if (!hash)
    return std::unexpected(SignError::unsupported(fmt::format("HMAC with {}", digest.name())));
  auto mac = pc::hmac(*hash, key, {data});
  if (!mac)
    return std::unexpected(SignError::crypto(mac.error().message()));
  return std::move(*mac);
}

// Converts UTF-8 to big-endian UTF-16 with two zero bytes at the end, which are part of what
// pkcs12_kdf digests. An empty password thus gives two bytes, not none. Malformed input becomes
// U+FFFD instead of an error.
Bytes bmp(std::string_view password) {
  Bytes out;
  out.reserve(password.size() * 2 + 2);
  std::size_t at = 0;
  while (at < password.size()) {
    const auto b = static_cast<std::uint8_t>(password[at]);
    std::size_t need = 0;
    std::uint32_t cp = b, min = 0;
    if (b >= 0xF0 && b < 0xF8)
      need = 3, cp = b & 0x07, min = 0x10000;
    else if (b >= 0xE0 && b < 0xF0)
      need = 2, cp = b & 0x0F, min = 0x800;
    else if (b >= 0xC0 && b < 0xE0)
      need = 1, cp = b & 0x1F, min = 0x80;
    else if (b >= 0x80)
      need = 0, cp = 0xFFFD;
    // k ends as the number of bytes consumed. It stops at the first byte that is no continuation,
    // so C3 41 gives U+FFFD and then a normal 'A'.
    std::size_t k = 1;
    for (; k <= need && at + k < password.size() &&
           (static_cast<std::uint8_t>(password[at + k]) & 0xC0) == 0x80;
         ++k)
      cp = (cp << 6) | (static_cast<std::uint8_t>(password[at + k]) & 0x3F);
    if (k <= need || (need > 0 && cp < min) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      cp = 0xFFFD;
    at += k;
    // Code points beyond 16 bits become a surrogate pair: U+1F600 is written as D83D DE00.
    if (cp >= 0x10000) {
      p12c_put_unit(out, 0xD800 + ((cp - 0x10000) >> 10));
      p12c_put_unit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      p12c_put_unit(out, cp);
    }
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

std::expected<Bytes, SignError> random() {
  Bytes out(16);
  if (auto got = pc::entropy(out); !got)
    return std::unexpected(SignError::crypto(fmt::format("no randomness: {}", got.error().text)));
  return out;
}

} // namespace folvex_sign::pkcs12
