#pragma once
// The two ciphers of the standard security handler: RC4 and AES in CBC mode. The AES block
// itself is the platform's; the RC4 stream and the CBC chaining are ours.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "folvex/crypt/error.h"

namespace folvex_crypt {

using Bytes = std::vector<std::uint8_t>;

namespace rc4 {

// RC4 of data under key (any key length); encrypting and decrypting are the same operation. An
// empty key gives the data unchanged.
Bytes rc4(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

} // namespace rc4

namespace aes_cbc {

constexpr std::size_t block_size = 16;

// The AES key a handler key selects: 32 bytes or more give AES-256 with the first 32; shorter
// keys give AES-128 with the first 16, completed with zero bytes.
struct Cipher {
  Bytes key; // 16 or 32 bytes

  static Cipher create(std::span<const std::uint8_t> key);
};

// CBC encryption from a 16-byte IV (the result does not include it). With pad, PKCS#7 padding
// of 1 to 16 bytes; without, zero bytes up to a whole block.
std::expected<Bytes, CryptError> aes_cbc_encrypt(std::span<const std::uint8_t> key,
                                                 std::span<const std::uint8_t, block_size> iv,
                                                 std::span<const std::uint8_t> data, bool pad);

// CBC decryption of the whole blocks of data (a partial last block is ignored). With unpad, a
// valid PKCS#7 ending is removed; any other ending is kept, never an error.
std::expected<Bytes, CryptError> aes_cbc_decrypt(std::span<const std::uint8_t> key,
                                                 std::span<const std::uint8_t, block_size> iv,
                                                 std::span<const std::uint8_t> data, bool unpad);

} // namespace aes_cbc
} // namespace folvex_crypt
