/*
 * Decrypts CBC data under AES, DES-EDE3 or RC2 and encrypts under AES-256, both through one
 * routine that feeds the data and handles the padding. Cipher objects are fetched once and shared
 * by later calls, while each call makes its own context. Decryption tests the lengths first, then
 * picks the cipher, sets the key and runs the data; input that doesn't fit gives an empty
 * optional, a set-up failure gives an error.
 */
#include "folvex/platform/crypto.h"

#include <climits>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include "md_fetch.h"

namespace folvex_platform::crypto {
namespace {

// libcrypto takes lengths as int; longer inputs go in pieces of this size (a multiple of 16).
constexpr std::size_t cbc_max_piece = std::size_t{1} << 30;
constexpr std::size_t rc2_max_key = 128;   // bytes, as RFC 2268 defines the key
constexpr std::size_t rc2_max_bits = 1024; // effective key length

using CbcCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// DES-EDE3 and RC2 come from a library context of their own holding the "legacy" and "default"
// providers: loading a provider into the default context would keep the default provider from
// loading by itself there. The context lives as long as the process.
struct OldCiphers {
  // Null when the fetch failed, which cbc_decrypt reports as a cipher that is not available.
  const EVP_CIPHER *des_ede3 = nullptr;
  const EVP_CIPHER *rc2 = nullptr;
};

// The static's initialiser runs once, on the first request for DES-EDE3 or RC2, even with several
// threads calling. Its outcome, nulls included, then holds for the rest of the process.
const OldCiphers &old_ciphers() {
  static const OldCiphers ciphers = [] {
    OldCiphers out;
    OSSL_LIB_CTX *context = OSSL_LIB_CTX_new();
    if (context == nullptr)
      return out;
    (void)OSSL_PROVIDER_load(context, "legacy");
    (void)OSSL_PROVIDER_load(context, "default");
    out.des_ede3 = EVP_CIPHER_fetch(context, "DES-EDE3-CBC", nullptr);
    out.rc2 = EVP_CIPHER_fetch(context, "RC2-CBC", nullptr);
    // The provider loads go unchecked, as a missing provider shows up as a null cipher; the errors
    // they leave are dropped so that they don't mix with a later failure's.
    ERR_clear_error();
    return out;
  }();
  return ciphers;
}

// The first call fetches all three AES ciphers, whichever one is asked for; the separate context
// is built only when a DES-EDE3 or RC2 case is reached.
const EVP_CIPHER *cbc_of(CbcCipher cipher) {
  static const EVP_CIPHER *const aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  static const EVP_CIPHER *const aes192 = EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr);
  static const EVP_CIPHER *const aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  switch (cipher) {
  case CbcCipher::Aes128:
    return aes128;
  case CbcCipher::Aes192:
    return aes192;
  case CbcCipher::Aes256:
    return aes256;
  case CbcCipher::DesEde3:
    return old_ciphers().des_ede3;
  case CbcCipher::Rc2:
    return old_ciphers().rc2;
  }
  return nullptr;
}

bool cbc_key_fits(CbcCipher cipher, std::size_t key, std::size_t rc2_bits) {
  switch (cipher) {
  case CbcCipher::Aes128:
    return key == 16;
  case CbcCipher::Aes192:
  case CbcCipher::DesEde3:
    return key == 24;
  case CbcCipher::Aes256:
    return key == 32;
  case CbcCipher::Rc2:
    // Key length and effective length are independent limits: a 16-byte key with 40 effective bits
    // passes.
    return key >= 1 && key <= rc2_max_key && rc2_bits >= 1 && rc2_bits <= rc2_max_bits;
  }
  return false;
}

// Runs data through a set-up context into out; false when libcrypto refuses a piece.
bool cbc_update(EVP_CIPHER_CTX *ctx, std::span<const std::uint8_t> data,
                std::vector<std::uint8_t> &out, std::size_t block) {
  std::size_t at = 0;
  // One spare block covers the longest result: 32 bytes of plaintext encrypt to 48, since a full
  // block of padding is added.
  out.resize(data.size() + block);
  while (!data.empty()) {
    const std::size_t piece = std::min(data.size(), cbc_max_piece);
    int written = 0;
    if (EVP_CipherUpdate(ctx, out.data() + at, &written, data.data(), static_cast<int>(piece)) != 1)
      return false;
    // When decrypting, libcrypto holds back the last block until the final call, so `written` can
    // be less than the piece.
    at += static_cast<std::size_t>(written);
    data = data.subspan(piece);
  }
  int written = 0;
  // Encryption writes the padding block here, even for empty input; decryption checks the padding
  // and releases what is left of the last block.
  if (EVP_CipherFinal_ex(ctx, out.data() + at, &written) != 1)
    return false;
  // Cuts the spare room off: one 16-byte block with 3 bytes of padding decrypts to 13 bytes.
  out.resize(at + static_cast<std::size_t>(written));
  return true;
}

} // namespace

std::size_t cbc_block_size(CbcCipher cipher) {
  return cipher == CbcCipher::DesEde3 || cipher == CbcCipher::Rc2 ? 8 : 16;
}

// A wrong key can leave valid padding by chance, for example a last byte of 01, so a returned
// value does not prove the key right.
std::expected<std::optional<std::vector<std::uint8_t>>, CryptoError>
cbc_decrypt(CbcCipher cipher, std::size_t rc2_bits, std::span<const std::uint8_t> key,
            std::span<const std::uint8_t> iv, std::span<const std::uint8_t> data) {
  const std::size_t block = cbc_block_size(cipher);
  // The init calls take bare pointers without lengths, so key and IV sizes must be settled before
  // them. Empty data needs its own test because 0 is a multiple of the block size.
  if (!cbc_key_fits(cipher, key.size(), rc2_bits) || iv.size() != block || data.empty() ||
      data.size() % block != 0)
    return std::optional<std::vector<std::uint8_t>>();
  const EVP_CIPHER *kind = cbc_of(cipher);
  if (kind == nullptr)
    return std::unexpected(CryptoError{"the block cipher is not available"});
  CbcCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex2(ctx.get(), kind, nullptr, nullptr, nullptr) != 1)
    return std::unexpected(library_failure("cipher set-up"));
  // RC2's two lengths must be set after the cipher is chosen and before the key is given, which is
  // why set-up takes two init calls.
  if (cipher == CbcCipher::Rc2 &&
      (EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1 ||
       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_SET_RC2_KEY_BITS, static_cast<int>(rc2_bits),
                           nullptr) != 1))
    return std::unexpected(library_failure("RC2 key set-up"));
  // The null cipher keeps the one chosen above.
  if (EVP_DecryptInit_ex2(ctx.get(), nullptr, key.data(), iv.data(), nullptr) != 1)
    return std::unexpected(library_failure("cipher key set-up"));
  std::vector<std::uint8_t> out;
  if (!cbc_update(ctx.get(), data, out, block)) {
    // The final block's padding is the only check left to fail here: a wrong key.
    ERR_clear_error();
    // cbc_update returns false before it shrinks the buffer, so this wipes the whole working size,
    // including blocks already decrypted.
    OPENSSL_cleanse(out.data(), out.size());
    return std::optional<std::vector<std::uint8_t>>();
  }
  return std::optional<std::vector<std::uint8_t>>(std::move(out));
}

std::expected<std::vector<std::uint8_t>, CryptoError>
aes256_cbc_encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                   std::span<const std::uint8_t> plaintext) {
  // Unlike in cbc_decrypt, wrong lengths are an error here, not an empty result.
  if (key.size() != 32 || iv.size() != 16)
    return std::unexpected(CryptoError{"AES-256-CBC takes a 32-byte key and a 16-byte IV"});
  const EVP_CIPHER *kind = cbc_of(CbcCipher::Aes256);
  CbcCtx ctx(EVP_CIPHER_CTX_new());
  if (kind == nullptr || !ctx ||
      EVP_EncryptInit_ex2(ctx.get(), kind, key.data(), iv.data(), nullptr) != 1)
    return std::unexpected(library_failure("AES-256-CBC set-up"));
  std::vector<std::uint8_t> out;
  if (!cbc_update(ctx.get(), plaintext, out, 16))
    return std::unexpected(library_failure("AES-256-CBC"));
  return out;
}

} // namespace folvex_platform::crypto
