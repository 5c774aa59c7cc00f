#pragma once
// The message digests fetched once per process, shared by the sources of this library.
#include "folvex/platform/crypto.h"

#include <openssl/evp.h>

namespace folvex_platform::crypto {

// The digest of the kind, or null when the provider lacks it.
const EVP_MD *md_of(HashKind kind);

} // namespace folvex_platform::crypto
