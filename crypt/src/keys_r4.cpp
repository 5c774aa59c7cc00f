// Revisions 2 to 4: MD5 and RC4 key derivation (file key, /O and /U values).
#include <algorithm>
#include <cstring>

#include "folvex/crypt/keys.h"
#include "internal.h"
#include "service.h"

namespace folvex_crypt {

const std::array<std::uint8_t, 32> password_padding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

constexpr int rehash_rounds = 50;       // revisions 3 and 4 hash the key again this often
constexpr std::uint8_t rc4_rounds = 20; // revisions 3 and 4 encrypt with 20 derived keys
constexpr std::size_t max_key_bytes = 16;

// The first 32 bytes of the password, completed with the padding.
std::array<std::uint8_t, 32> padded(std::span<const std::uint8_t> password) {
  std::array<std::uint8_t, 32> out;
  // A password of 32 bytes or more leaves no room for padding and is cut. A shorter one is filled
  // from the start of the padding: 3 bytes are followed by the first 29 padding bytes.
  const std::size_t n = std::min<std::size_t>(password.size(), out.size());
  std::copy_n(password.begin(), n, out.begin());
  std::copy_n(password_padding.begin(), out.size() - n,
              out.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

// Key bytes for revisions 3 and 4: the length in bits clamped to 40..128, in whole bytes.
std::size_t key_bytes(std::int64_t revision, std::int64_t length_bits) {
  // Revision 2 ignores the stated length and uses 5 bytes. Otherwise 128 bits give 16 bytes, 100
  // bits give 12, and a length of 0 is raised to 40 bits, which gives 5.
  if (revision == 2)
    return 5;
  const std::int64_t bits = std::clamp<std::int64_t>(length_bits, 40, 128);
  return std::min<std::size_t>(static_cast<std::size_t>(bits / 8), max_key_bytes);
}

// Asking a span for more bytes than it has is undefined, so a short input is returned whole.
std::span<const std::uint8_t> first(std::span<const std::uint8_t> bytes, std::size_t n) {
  return bytes.first(std::min(bytes.size(), n));
}

Bytes xored(std::span<const std::uint8_t> key, std::uint8_t value) {
  Bytes out(key.begin(), key.end());
  for (std::uint8_t &b : out)
    b ^= value;
  return out;
}

// Written out byte by byte, so the order is lowest first on any machine.
std::array<std::uint8_t, 4> le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// Derives the file key from a password without testing whether the password is right; check_user
// does that. encrypt_metadata is a parameter and not read from dict, so that user_key_r4 can ask
// for the key with or without the marker.
std::expected<Bytes, CryptError> file_key(const EncryptDict &dict,
                                          std::span<const std::uint8_t> first_id,
                                          std::span<const std::uint8_t> password,
                                          bool encrypt_metadata) {
  const std::size_t n = key_bytes(dict.r, dict.length);
  const auto pad = padded(password);
  // The permissions enter the hash as 32 bits in two's complement: -4 becomes FC FF FF FF.
  const auto p = le32(static_cast<std::uint32_t>(dict.p));
  static constexpr std::uint8_t metadata_marker[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const std::span<const std::uint8_t> marker = dict.r >= 4 && !encrypt_metadata
                                                   ? std::span<const std::uint8_t>(metadata_marker)
                                                   : std::span<const std::uint8_t>();
  // The order of the parts is fixed by the file format, and a change to any part gives another
  // key. From revision 4 on, the four FF bytes are added only when the metadata is not encrypted.
  auto digest = md5({pad, first(dict.o, 32), p, first_id, marker});
  if (!digest)
    return digest;
  if (dict.r >= 3) {
    for (int i = 0; i < rehash_rounds; ++i) {
      // Each round hashes only the first n bytes of the digest, unlike owner_rc4_key, which hashes
      // the whole digest again. The span points into the old digest, which stays in place until
      // md5 has returned.
      digest = md5({first(*digest, n)});
      if (!digest)
        return digest;
    }
  }
  digest->resize(n);
  return digest;
}

// Has three outcomes: an error when a service fails, an empty optional when the password does not
// fit, and the file key when it does. The test computes /U from the candidate key and compares it
// with the stored value.
std::expected<std::optional<Bytes>, CryptError> check_user(const EncryptDict &dict,
                                                           std::span<const std::uint8_t> first_id,
                                                           std::span<const std::uint8_t> password,
                                                           bool encrypt_metadata) {
  auto key = file_key(dict, first_id, password, encrypt_metadata);
  if (!key)
    return std::unexpected(std::move(key.error()));
  auto u = u_value_r4(dict.r, first_id, *key);
  if (!u)
    return std::unexpected(std::move(u.error()));
  // From revision 3 on only the first 16 bytes of /U are computed from the key and the rest is
  // filler, so only those are compared. Revision 2 encrypts the full 32-byte padding.
  const std::size_t compared = dict.r == 2 ? 32 : 16;
  // The size is tested first so that a short /U counts as no match and is not read past its end.
  if (dict.u.size() < compared || !std::equal(u->begin(), u->begin() + compared, dict.u.begin())) {
    return std::optional<Bytes>();
  }
  return std::optional<Bytes>(std::move(*key));
}

} // namespace

std::expected<Bytes, CryptError> owner_rc4_key(std::int64_t revision, std::int64_t length_bits,
                                               std::span<const std::uint8_t> owner_password) {
  const auto pad = padded(owner_password);
  auto digest = md5({pad});
  if (!digest)
    return digest;
  // The digest keeps its full 16 bytes during the rounds and is cut to the key length only
  // afterwards.
  if (revision >= 3) {
    for (int i = 0; i < rehash_rounds; ++i) {
      digest = md5({*digest});
      if (!digest)
        return digest;
    }
  }
  digest->resize(key_bytes(revision, length_bits));
  return digest;
}

std::expected<Bytes, CryptError> file_key_r4(const EncryptDict &dict,
                                             std::span<const std::uint8_t> first_id,
                                             std::span<const std::uint8_t> password) {
  return file_key(dict, first_id, password, dict.encrypt_metadata);
}

std::expected<Bytes, CryptError> u_value_r4(std::int64_t revision,
                                            std::span<const std::uint8_t> first_id,
                                            std::span<const std::uint8_t> file_key) {
  if (revision == 2)
    return rc4::rc4(file_key, password_padding);
  auto digest = md5({password_padding, first_id});
  if (!digest)
    return digest;
  // The first pass uses the key itself and the next 19 use the key with every byte XORed with 1 to
  // 19, making 20 in all.
  Bytes x = rc4::rc4(file_key, *digest);
  for (std::uint8_t i = 1; i < rc4_rounds; ++i)
    x = rc4::rc4(xored(file_key, i), x);
  // Fills the 16 computed bytes up to 32 with zeros, the length of a /U entry. check_user does not
  // compare this part.
  x.resize(32, 0);
  return x;
}

std::expected<std::optional<Bytes>, CryptError>
user_key_r4(const EncryptDict &dict, std::span<const std::uint8_t> first_id,
            std::span<const std::uint8_t> password) {
  auto found = check_user(dict, first_id, password, dict.encrypt_metadata);
  // An error and a match both end here; only a password that did not fit goes on to the second
  // attempt.
  if (!found || found->has_value())
    return found;
  // Some writers leave the metadata marker out of the key even with /EncryptMetadata false.
  if (dict.r >= 4 && !dict.encrypt_metadata)
    return check_user(dict, first_id, password, true);
  return found;
}

// Recovers the user password from /O with an owner password (also used to build /O).
std::expected<Bytes, CryptError> owner_decrypt_o(const EncryptDict &dict,
                                                 std::span<const std::uint8_t> owner_password) {
  auto key = owner_rc4_key(dict.r, dict.length, owner_password);
  if (!key)
    return key;
  // Takes at most 32 bytes, since /O may be longer, as it is in revisions 5 and 6, or shorter in a
  // damaged file.
  Bytes x(dict.o.begin(),
          dict.o.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(dict.o.size(), 32)));
  if (dict.r == 2)
    return rc4::rc4(*key, x);
  // Uses the same 20 keys as owner_encrypt_o, from 19 down to 0. XOR with 0 leaves the key as it
  // is, so the last pass undoes the first one there. The index is signed because an unsigned one
  // would never fall below 0.
  for (int i = rc4_rounds - 1; i >= 0; --i) {
    x = rc4::rc4(xored(*key, static_cast<std::uint8_t>(i)), x);
  }
  return x;
}

std::expected<Bytes, CryptError> owner_encrypt_o(std::int64_t revision, std::int64_t length_bits,
                                                 std::span<const std::uint8_t> owner_password,
                                                 std::span<const std::uint8_t> user_password) {
  auto key = owner_rc4_key(revision, length_bits, owner_password);
  if (!key)
    return key;
  const auto pad = padded(user_password);
  // This pass with the plain key is the only one in revision 2. Later revisions add 19 passes over
  // its result, which keeps its 32 bytes throughout.
  Bytes x = rc4::rc4(*key, pad);
  if (revision >= 3) {
    for (std::uint8_t i = 1; i < rc4_rounds; ++i)
      x = rc4::rc4(xored(*key, i), x);
  }
  return x;
}

} // namespace folvex_crypt
