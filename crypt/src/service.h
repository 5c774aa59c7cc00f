#pragma once
// The platform primitives as the handler uses them: their failures become CryptError values.
#include <expected>
#include <initializer_list>
#include <span>

#include "folvex/crypt/ciphers.h"
#include "folvex/crypt/error.h"
#include "folvex/platform/crypto.h"

namespace folvex_crypt {

inline CryptError service_error(const folvex_platform::crypto::CryptoError &e) {
  return CryptError::service_failed(e.text);
}

inline std::expected<Bytes, CryptError>
hash(folvex_platform::crypto::HashKind kind,
     std::initializer_list<std::span<const std::uint8_t>> parts) {
  auto digest = folvex_platform::crypto::digest(kind, parts);
  if (!digest)
    return std::unexpected(service_error(digest.error()));
  return std::move(*digest);
}

inline std::expected<Bytes, CryptError>
md5(std::initializer_list<std::span<const std::uint8_t>> parts) {
  return hash(folvex_platform::crypto::HashKind::Md5, parts);
}

// n bytes from the system's random source.
inline std::expected<Bytes, CryptError> random(std::size_t n) {
  Bytes out(n);
  if (auto filled = folvex_platform::crypto::random_bytes(out); !filled) {
    return std::unexpected(service_error(filled.error()));
  }
  return out;
}

} // namespace folvex_crypt
