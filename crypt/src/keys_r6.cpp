// Revisions 5 and 6: the SHA-2 password hash and the file key wrapped in /UE and /OE.
#include <algorithm>

#include "folvex/crypt/keys.h"
#include "internal.h"
#include "service.h"

namespace folvex_crypt {

namespace {

namespace crypto = folvex_platform::crypto;

constexpr std::size_t hash_bytes = 32;        // /O and /U begin with a 32-byte hash
constexpr std::size_t salt_bytes = 8;         // then a validation salt and a key salt
constexpr std::size_t validation_bytes = 48;  // hash and both salts
constexpr std::size_t wrapped_key_bytes = 32; // /OE and /UE
constexpr int min_rounds = 64;                // revision 6 runs at least this many rounds
constexpr int repeats = 64;                   // each round encrypts 64 copies of its input

} // namespace

// With padding off, the data must be a whole number of 16-byte blocks, and the output is as long
// as the input.
std::expected<Bytes, CryptError> aes256_zero_iv(std::span<const std::uint8_t> key,
                                                std::span<const std::uint8_t> data, bool encrypt) {
  static constexpr std::uint8_t zero_iv[aes_cbc::block_size] = {};
  return encrypt ? aes_cbc::aes_cbc_encrypt(key, zero_iv, data, false)
                 : aes_cbc::aes_cbc_decrypt(key, zero_iv, data, false);
}

// Hashes a password with a salt; user_key_data is empty for the user password and the first 48
// bytes of /U for the owner password. Revision 5 stops after the single SHA-256, while revision 6
// goes on with the rounds below.
std::expected<Bytes, CryptError> hash_r6(std::int64_t revision,
                                         std::span<const std::uint8_t> password,
                                         std::span<const std::uint8_t> salt,
                                         std::span<const std::uint8_t> user_key_data) {
  auto k = hash(crypto::HashKind::Sha256, {password, salt, user_key_data});
  if (!k || revision != 6)
    return k;

  Bytes k1;
  for (int round = 1;; ++round) {
    k1.clear();
    k1.reserve(repeats * (password.size() + k->size() + user_key_data.size()));
    // Repeating the input 64 times makes its length a multiple of 16 whatever the password length,
    // which encryption without padding needs.
    for (int i = 0; i < repeats; ++i) {
      k1.insert(k1.end(), password.begin(), password.end());
      k1.insert(k1.end(), k->begin(), k->end());
      k1.insert(k1.end(), user_key_data.begin(), user_key_data.end());
    }
    // Key and IV are the first and second 16 bytes of the current hash, which has at least 32
    // bytes whichever SHA-2 function made it.
    const std::span<const std::uint8_t> key_half(k->data(), 16);
    const std::span<const std::uint8_t, 16> iv_half(k->data() + 16, 16);
    auto e = aes_cbc::aes_cbc_encrypt(key_half, iv_half, k1, false);
    if (!e)
      return e;
    // The format takes the first 16 bytes as one big-endian number modulo 3. As 256 leaves
    // remainder 1 when divided by 3, the sum of the bytes has the same remainder.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 16; ++i)
      sum += (*e)[i];
    static constexpr crypto::HashKind kinds[3] = {
        crypto::HashKind::Sha256, crypto::HashKind::Sha384, crypto::HashKind::Sha512};
    k = hash(kinds[sum % 3], {*e});
    if (!k)
      return k;
    // The last byte of the encrypted data decides when to stop. After round 64 it must be at most
    // 32, after round 65 at most 33, and so on, so the loop ends by round 287, when even 255
    // passes.
    if (round >= min_rounds && e->back() <= round - 32)
      break;
  }
  // The last round may have produced 48 or 64 bytes; only the first 32 are the result.
  k->resize(hash_bytes);
  return k;
}

std::expected<std::optional<Bytes>, CryptError>
key_r6(const EncryptDict &dict, std::span<const std::uint8_t> password, bool as_owner) {
  // This check makes the fixed offsets used below valid. Longer entries are accepted, and only
  // their first 48 bytes are used.
  if (dict.o.size() < validation_bytes || dict.u.size() < validation_bytes) {
    return std::unexpected(
        CryptError::malformed_dictionary("/O and /U must be 48 bytes for R5/R6"));
  }
  const std::span<const std::uint8_t> o(dict.o);
  const std::span<const std::uint8_t> u(dict.u);
  const std::span<const std::uint8_t> own = as_owner ? o : u;
  const std::span<const std::uint8_t> user_data =
      as_owner ? u.first(validation_bytes) : std::span<const std::uint8_t>();
  // Bytes 32 to 39 are the validation salt, used only to test the password. The key salt in bytes
  // 40 to 47 gives a different hash, which unwraps the file key.
  auto check = hash_r6(dict.r, password, own.subspan(hash_bytes, salt_bytes), user_data);
  if (!check)
    return std::unexpected(std::move(check.error()));
  if (!std::equal(check->begin(), check->end(), own.begin()))
    return std::optional<Bytes>();

  const Bytes &wrapped = as_owner ? dict.oe : dict.ue;
  // Looked at only once the password has matched, so a wrong password is reported as such even
  // when this entry is too short.
  if (wrapped.size() < wrapped_key_bytes) {
    return std::unexpected(CryptError::malformed_dictionary("/OE or /UE must be 32 bytes"));
  }
  auto unwrap_key =
      hash_r6(dict.r, password, own.subspan(hash_bytes + salt_bytes, salt_bytes), user_data);
  if (!unwrap_key)
    return std::unexpected(std::move(unwrap_key.error()));
  auto key = aes256_zero_iv(*unwrap_key,
                            std::span<const std::uint8_t>(wrapped).first(wrapped_key_bytes), false);
  if (!key)
    return std::unexpected(std::move(key.error()));
  return std::optional<Bytes>(std::move(*key));
}

} // namespace folvex_crypt
