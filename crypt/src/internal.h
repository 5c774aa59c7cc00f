#pragma once
// Pieces shared by the handler's sources.
#include <cstdint>
#include <expected>
#include <span>

#include "folvex/crypt/ciphers.h"
#include "folvex/crypt/error.h"
#include "folvex/crypt/handler.h"

namespace folvex_crypt {

// Revisions 2 to 4: /O decrypted with an owner password (the user password, padded, when the
// owner password is right).
std::expected<Bytes, CryptError> owner_decrypt_o(const EncryptDict &dict,
                                                 std::span<const std::uint8_t> owner_password);
// Revisions 2 to 4: /O made from the owner and user passwords.
std::expected<Bytes, CryptError> owner_encrypt_o(std::int64_t revision, std::int64_t length_bits,
                                                 std::span<const std::uint8_t> owner_password,
                                                 std::span<const std::uint8_t> user_password);

// AES-256 of whole blocks with a zero IV and no padding, as /UE, /OE and /Perms use it.
std::expected<Bytes, CryptError> aes256_zero_iv(std::span<const std::uint8_t> key,
                                                std::span<const std::uint8_t> data, bool encrypt);

} // namespace folvex_crypt
