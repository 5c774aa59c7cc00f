#pragma once
// What the sources of this library share: the message digests fetched once per process, the
// cipher context's deleter and libcrypto's failures as our error.
#include "folvex/platform/crypto.h"

#include <openssl/evp.h>

namespace folvex_platform::crypto {

// The digest of the kind, or null when the provider lacks it.
const EVP_MD *md_of(HashKind kind);

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The repeated digest of the SHA-1 and SHA-2 kinds, by libcrypto's low-level contexts; none for
// the other kinds.
std::optional<std::vector<std::uint8_t>>
sha_repeated(HashKind kind, std::initializer_list<std::span<const std::uint8_t>> parts,
             std::uint32_t rounds);

// What failed, with libcrypto's first queued error, whose queue is then emptied.
CryptoError library_failure(const char *what);

} // namespace folvex_platform::crypto
