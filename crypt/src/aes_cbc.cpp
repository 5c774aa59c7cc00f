/*
 * Encrypts and decrypts byte strings with AES in CBC mode. Both directions first reduce the
 * caller's key to an AES-128 or AES-256 key, then hand blocks to the platform's AES and do the XOR
 * chaining here. Encryption must go block by block, because each input depends on the ciphertext
 * before it, while decryption passes all blocks in one call. No state outlives a call, and a
 * platform failure is returned as a CryptError instead of partial output.
 */
#include <algorithm>
#include <cstring>

#include "folvex/crypt/ciphers.h"
#include "folvex/platform/crypto.h"
#include "service.h"

namespace folvex_crypt::aes_cbc {

namespace crypto = folvex_platform::crypto;

// A 5-byte key becomes those 5 bytes and 11 zeros. A 24-byte key is cut to 16 and gives AES-128,
// not AES-192.
Cipher Cipher::create(std::span<const std::uint8_t> key) {
  Cipher cipher;
  if (key.size() >= 32) {
    cipher.key.assign(key.begin(), key.begin() + 32);
  } else {
    cipher.key.assign(16, 0);
    std::copy_n(key.begin(), std::min<std::size_t>(key.size(), 16), cipher.key.begin());
  }
  return cipher;
}

std::expected<Bytes, CryptError> aes_cbc_encrypt(std::span<const std::uint8_t> key,
                                                 std::span<const std::uint8_t, block_size> iv,
                                                 std::span<const std::uint8_t> data, bool pad) {
  const Cipher cipher = Cipher::create(key);
  auto blocks = crypto::AesBlocks::create(cipher.key, crypto::AesBlocks::Direction::Encrypt);
  if (!blocks)
    return std::unexpected(service_error(blocks.error()));

  // For 20 bytes the tail is 4 and the total 32 either way, with 12 padding bytes of value 12 or
  // 12 zeros. For 32 bytes, padding adds a whole block of 16s, so that its removal is unambiguous;
  // without padding the size stays 32.
  const std::size_t tail = data.size() % block_size;
  std::size_t total = data.size() - tail;
  if (pad) {
    total += block_size;
  } else if (tail != 0) {
    total += block_size;
  }
  Bytes out(total, 0);
  std::copy(data.begin(), data.end(), out.begin());
  if (pad) {
    const auto fill = static_cast<std::uint8_t>(block_size - tail);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(data.size()), out.end(), fill);
  }
  // Each block is XORed with the previous ciphertext block (the IV first) before encryption.
  std::uint8_t chain[block_size];
  std::memcpy(chain, iv.data(), block_size);
  for (std::size_t at = 0; at < total; at += block_size) {
    std::uint8_t *block = out.data() + at;
    for (std::size_t i = 0; i < block_size; ++i)
      block[i] ^= chain[i];
    if (auto done = blocks->run(block, block, 1); !done) {
      return std::unexpected(service_error(done.error()));
    }
    // Must follow the encryption, because the next block is chained to this block's ciphertext,
    // not its plaintext.
    std::memcpy(chain, block, block_size);
  }
  return out;
}

std::expected<Bytes, CryptError> aes_cbc_decrypt(std::span<const std::uint8_t> key,
                                                 std::span<const std::uint8_t, block_size> iv,
                                                 std::span<const std::uint8_t> data, bool unpad) {
  // Input shorter than one block returns empty bytes before any key is set up, so it cannot fail.
  const std::size_t count = data.size() / block_size;
  if (count == 0)
    return Bytes();
  const Cipher cipher = Cipher::create(key);
  auto blocks = crypto::AesBlocks::create(cipher.key, crypto::AesBlocks::Direction::Decrypt);
  if (!blocks)
    return std::unexpected(service_error(blocks.error()));

  // Decryption has no chain to wait for: every block is deciphered at once, then XORed with the
  // ciphertext block before it (the IV for the first).
  Bytes out(count * block_size);
  if (auto done = blocks->run(data.data(), out.data(), count); !done) {
    return std::unexpected(service_error(done.error()));
  }
  for (std::size_t i = 0; i < block_size; ++i)
    out[i] ^= iv[i];
  const std::size_t total = out.size();
  // The XOR reads from data because out already holds deciphered bytes; out[16] is combined with
  // data[0].
  for (std::size_t i = block_size; i < total; ++i)
    out[i] ^= data[i - block_size];

  if (unpad) {
    const std::uint8_t n = out.back();
    // The bound of 16 keeps the check inside the last block, which exists since count is at least
    // 1. An ending of 3, 3, 3 is removed; with 2, 3, 3 all bytes stay.
    if (n >= 1 && n <= block_size &&
        std::all_of(out.end() - n, out.end(), [n](std::uint8_t b) { return b == n; })) {
      out.resize(total - n);
    }
  }
  return out;
}

} // namespace folvex_crypt::aes_cbc
