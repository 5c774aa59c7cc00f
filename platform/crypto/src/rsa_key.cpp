/*
 * Reads, generates and signs with RSA private keys held as libcrypto key objects. Import tries a
 * PKCS#8 document first and a bare RSA key second, and passes both through the same check of type
 * and size. Each key object has a single owner, which frees it on every path, and the error queue
 * is emptied after failures so that nothing stale reaches a later caller.
 */
#include "folvex/platform/crypto_pk.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "md_fetch.h"

namespace folvex_platform::crypto {
namespace {

struct RsaP8Free {
  void operator()(PKCS8_PRIV_KEY_INFO *p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
struct RsaCtxFree {
  void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
struct RsaMdCtxFree {
  void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

// The parser advances the pointer it is given, so it gets a local copy. The caller owns the
// returned key, and null means that the bytes did not parse.
EVP_PKEY *rsa_read_pkcs8(ByteSpan der) {
  const unsigned char *p = der.data();
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, RsaP8Free> info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
  return info ? EVP_PKCS82PKEY(info.get()) : nullptr;
}

EVP_PKEY *rsa_read_inner(ByteSpan der) {
  const unsigned char *p = der.data();
  // The key type is passed in because a bare RSA key structure does not name its own algorithm.
  return d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
}

// Empty when the key is an RSA key of an accepted size, else the reason.
std::string rsa_refusal(EVP_PKEY *key, std::size_t min_bits, std::size_t max_bits) {
  // Null has to be ruled out first, as the later checks read the key. Both size limits are
  // inclusive: with a minimum of 2048, a 2048-bit key passes and a 2047-bit one is "TooSmall".
  if (key == nullptr)
    return "InvalidEncoding";
  const int id = EVP_PKEY_get_base_id(key);
  if (id != EVP_PKEY_RSA && id != EVP_PKEY_RSA_PSS)
    return "WrongKeyType";
  const auto bits = static_cast<std::size_t>(EVP_PKEY_get_bits(key));
  if (bits < min_bits)
    return "TooSmall";
  if (bits > max_bits)
    return "TooLarge";
  return {};
}

} // namespace

RsaKey::RsaKey(evp_pkey_st *key) : key_(key) {}
RsaKey::~RsaKey() { EVP_PKEY_free(key_); }
// Clearing the source keeps two destructors from freeing the same key, and freeing null does
// nothing.
RsaKey::RsaKey(RsaKey &&other) noexcept : key_(other.key_) { other.key_ = nullptr; }
RsaKey &RsaKey::operator=(RsaKey &&other) noexcept {
  // After the swap the old key belongs to other and is freed when that object goes.
  std::swap(key_, other.key_);
  return *this;
}

std::expected<RsaKey, std::string> RsaKey::from_der(ByteSpan pkcs8, ByteSpan inner,
                                                    std::size_t min_bits, std::size_t max_bits) {
  EVP_PKEY *key = rsa_read_pkcs8(pkcs8);
  // The second attempt follows any refusal of the first, whether for parsing, type or size. The
  // first reason is dropped, so the caller sees the one for the inner bytes.
  if (rsa_refusal(key, min_bits, max_bits).empty()) {
    ERR_clear_error();
    return RsaKey(key);
  }
  EVP_PKEY_free(key);
  key = rsa_read_inner(inner);
  ERR_clear_error();
  std::string reason = rsa_refusal(key, min_bits, max_bits);
  if (reason.empty())
    return RsaKey(key);
  EVP_PKEY_free(key);
  return std::unexpected(std::move(reason));
}

std::expected<ByteVec, CryptoError> RsaKey::generate_pkcs8(std::size_t bits) {
  std::unique_ptr<EVP_PKEY_CTX, RsaCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  EVP_PKEY *raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) != 1 ||
      EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
    ERR_clear_error();
    return std::unexpected(CryptoError{"RSA key generation"});
  }
  // Ownership passes to RsaKey at once, so the early return below frees the key too.
  RsaKey key(raw);
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, RsaP8Free> info(EVP_PKEY2PKCS8(key.key_));
  // The first call, with a null target, just measures the encoding. The second writes it and moves
  // p, which is why p is a copy of the buffer's start. The result is the private key in
  // unencrypted form.
  const int len = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr) : -1;
  if (len <= 0) {
    ERR_clear_error();
    return std::unexpected(CryptoError{"RSA key encoding"});
  }
  ByteVec out(static_cast<std::size_t>(len));
  unsigned char *p = out.data();
  i2d_PKCS8_PRIV_KEY_INFO(info.get(), &p);
  return out;
}

std::size_t RsaKey::bits() const { return static_cast<std::size_t>(EVP_PKEY_get_bits(key_)); }

// No padding is chosen here, so libcrypto's default for the key applies: PKCS#1 v1.5 for a plain
// RSA key, PSS for a key of the PSS type. The buffer starts at the key's maximum signature size,
// 256 bytes for 2048 bits, and is cut to what was written.
std::expected<ByteVec, CryptoError> RsaKey::sign(HashKind kind, ByteSpan message) const {
  std::unique_ptr<EVP_MD_CTX, RsaMdCtxFree> ctx(EVP_MD_CTX_new());
  std::size_t len = static_cast<std::size_t>(EVP_PKEY_get_size(key_));
  ByteVec out(len);
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md_of(kind), nullptr, key_) != 1 ||
      EVP_DigestSign(ctx.get(), out.data(), &len, message.data(), message.size()) != 1) {
    ERR_clear_error();
    return std::unexpected(CryptoError{"RSA signing"});
  }
  out.resize(len);
  return out;
}

} // namespace folvex_platform::crypto
