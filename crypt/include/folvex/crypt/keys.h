#pragma once
// Password forms and key algorithms of the standard security handler: revisions 2 to 4 (MD5 and
// RC4) and revisions 5 and 6 (SHA-2 and AES-256).
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "folvex/crypt/ciphers.h"
#include "folvex/crypt/error.h"
#include "folvex/crypt/handler.h"

namespace folvex_crypt {

constexpr std::size_t legacy_password_max = 32; // revisions 2 to 4 use at most this many bytes
constexpr std::size_t sasl_password_max = 127;  // revisions 5 and 6 use at most this many bytes

// The 32-byte padding string of the standard security handler.
extern const std::array<std::uint8_t, 32> password_padding;

// PDFDocEncoding of one character; none for characters the encoding lacks.
std::optional<std::uint8_t> pdfdoc_byte(char32_t c);

// Revisions 2 to 4: the password's characters in PDFDocEncoding (characters without a byte are
// dropped), at most 32 bytes. Takes UTF-8; ill-formed bytes count as characters without a byte.
Bytes legacy_password(std::string_view utf8);
// Whether some character of the password has no PDFDocEncoding byte.
bool has_non_pdfdoc(std::string_view utf8);

// Revisions 5 and 6: the password prepared with SASLprep (its UTF-8 bytes when SASLprep rejects
// it), cut to at most 127 bytes.
Bytes sasl_password(std::string_view utf8);

// Revisions 2 to 4: the RC4 key that encrypts /O, from the owner password.
std::expected<Bytes, CryptError> owner_rc4_key(std::int64_t revision, std::int64_t length_bits,
                                               std::span<const std::uint8_t> owner_password);
// Revisions 2 to 4: the file key from a user password.
std::expected<Bytes, CryptError> file_key_r4(const EncryptDict &dict,
                                             std::span<const std::uint8_t> first_id,
                                             std::span<const std::uint8_t> password);
// Revisions 2 to 4: the /U value of a file key (32 bytes).
std::expected<Bytes, CryptError> u_value_r4(std::int64_t revision,
                                            std::span<const std::uint8_t> first_id,
                                            std::span<const std::uint8_t> file_key);
// Revisions 2 to 4: the file key when the password is the user password.
std::expected<std::optional<Bytes>, CryptError> user_key_r4(const EncryptDict &dict,
                                                            std::span<const std::uint8_t> first_id,
                                                            std::span<const std::uint8_t> password);

// Revisions 5 and 6: the file key when the password is the owner (as_owner) or the user
// password. Fails when /O, /U, /OE or /UE are too short.
std::expected<std::optional<Bytes>, CryptError>
key_r6(const EncryptDict &dict, std::span<const std::uint8_t> password, bool as_owner);
// Revisions 5 and 6: the password hash over an 8-byte salt and 0 or 48 bytes of user key data
// (revision 5: one SHA-256; revision 6: at least 64 rounds of AES and SHA-2). 32 bytes.
std::expected<Bytes, CryptError> hash_r6(std::int64_t revision,
                                         std::span<const std::uint8_t> password,
                                         std::span<const std::uint8_t> salt,
                                         std::span<const std::uint8_t> user_key_data);

// Revisions 5 and 6: /U and /UE for a user password that unlocks the given 32-byte file key,
// with fresh salts from the system's random source.
struct UserEntries {
  Bytes u, ue;
};
std::expected<UserEntries, CryptError> user_entries_r6(std::int64_t revision,
                                                      std::span<const std::uint8_t> user_password,
                                                      std::span<const std::uint8_t> file_key);

} // namespace folvex_crypt
