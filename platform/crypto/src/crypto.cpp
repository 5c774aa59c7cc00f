/*
 * Wraps libcrypto's digests, HMAC and raw AES blocks, plus the kernel's random source, and reports
 * failures through std::expected. Digests come from a table filled on first use, which the
 * streaming hasher, the one-shot digest, HMAC and the general repeated digest all consult. The
 * streaming types come from factories that return an object once its context is initialised, so
 * later calls find it ready. Hashing holds back a failed chunk until the result is asked for,
 * while HMAC and AES report it at once. Repeated digests try a faster path before making a
 * provider context.
 */
#include "folvex/platform/crypto.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "md_fetch.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/random.h>

namespace folvex_platform::crypto {

// Deleters named outside the anonymous namespace: the states that hold them are declared in the
// public header.
struct MdCtxFree {
  void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

namespace {

// libcrypto takes lengths as int; longer inputs go in pieces of this size.
constexpr std::size_t max_piece = std::size_t{1} << 30;

struct MacCtxFree {
  void operator()(EVP_MAC_CTX *ctx) const { EVP_MAC_CTX_free(ctx); }
};

// Fetched once per process: an explicit fetch spares libcrypto a lookup on every use.
const char *md_name(HashKind kind) {
  // These names serve both the fetch in md_of and the "digest" parameter in hmac, so the two
  // cannot pick different algorithms for one kind.
  switch (kind) {
  case HashKind::Md5:
    return "MD5";
  case HashKind::Sha256:
    return "SHA2-256";
  case HashKind::Sha384:
    return "SHA2-384";
  case HashKind::Sha512:
    return "SHA2-512";
  case HashKind::Sha1:
    return "SHA1";
  case HashKind::Sha224:
    return "SHA2-224";
  case HashKind::Sha512_224:
    return "SHA2-512/224";
  case HashKind::Sha512_256:
    return "SHA2-512/256";
  case HashKind::Sha3_224:
    return "SHA3-224";
  case HashKind::Sha3_256:
    return "SHA3-256";
  case HashKind::Sha3_384:
    return "SHA3-384";
  case HashKind::Sha3_512:
    return "SHA3-512";
  case HashKind::Ripemd160:
    return "RIPEMD-160";
  }
  return nullptr;
}

// md_of casts 0 to 12 back to HashKind, so the enumerators must be numbered from 0 without gaps. A
// new kind needs a case in md_name and a higher count here.
constexpr std::size_t hash_kinds = 13;

} // namespace

// Call this right after the failing step, while its error is still queued on this thread. With an
// empty queue the text is just the given words, otherwise the library's message follows in
// brackets.
CryptoError library_failure(const char *what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  std::string text = what;
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += " (";
    text += buffer;
    text += ")";
  }
  return CryptoError{std::move(text)};
}

const EVP_MD *md_of(HashKind kind) {
  // One fetch per kind for the whole process; static initialisation is thread-safe.
  static const std::array<const EVP_MD *, hash_kinds> mds = [] {
    // A digest the provider lacks leaves null in its own slot and does not hinder the others. The
    // fetched objects are kept until the process ends, so callers never free what md_of returns.
    std::array<const EVP_MD *, hash_kinds> out{};
    for (std::size_t i = 0; i < hash_kinds; ++i)
      out[i] = EVP_MD_fetch(nullptr, md_name(static_cast<HashKind>(i)), nullptr);
    return out;
  }();
  const auto index = static_cast<std::size_t>(kind);
  return index < hash_kinds ? mds[index] : nullptr;
}

namespace {

// The key length in bytes picks the cipher: 16 gives AES-128 and 32 gives AES-256. Other lengths,
// 24 included, give null, which AesBlocks::create turns into its key-length error.
const EVP_CIPHER *ecb_of(std::size_t key_size) {
  static const EVP_CIPHER *const aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  static const EVP_CIPHER *const aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
  if (key_size == 16)
    return aes128;
  if (key_size == 32)
    return aes256;
  return nullptr;
}

} // namespace

// Zero means that the digest is not available, so test for it before using the size as a divisor
// or a buffer length.
std::size_t digest_size(HashKind kind) {
  const EVP_MD *md = md_of(kind);
  return md == nullptr ? 0 : static_cast<std::size_t>(EVP_MD_get_size(md));
}

struct Hasher::State {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx;
  const EVP_MD *md = nullptr;
  // Set when a chunk could not be absorbed. It makes update skip the rest and finish report the
  // failure, since update itself returns nothing.
  bool failed = false;
};

// The special members are defined here, where State is complete, because the unique_ptr needs the
// full type to destroy it. A moved-from Hasher holds no state and must be assigned a new one
// before further use.
Hasher::Hasher(std::unique_ptr<State> state) : state_(std::move(state)) {}
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher &&) noexcept = default;
Hasher &Hasher::operator=(Hasher &&) noexcept = default;

std::expected<Hasher, CryptoError> Hasher::create(HashKind kind) {
  auto state = std::make_unique<State>();
  state->md = md_of(kind);
  if (state->md == nullptr)
    return std::unexpected(library_failure("digest not available"));
  state->ctx.reset(EVP_MD_CTX_new());
  if (!state->ctx || EVP_DigestInit_ex2(state->ctx.get(), state->md, nullptr) != 1) {
    return std::unexpected(library_failure("digest set-up"));
  }
  return Hasher(std::move(state));
}

void Hasher::update(std::span<const std::uint8_t> data) {
  while (!data.empty() && !state_->failed) {
    // An input of 2.5 GiB goes in as two pieces of 1 GiB and one of 0.5 GiB. The digest is the
    // same as for a single call, as hashing does not depend on where the input is split.
    const std::size_t piece = std::min(data.size(), max_piece);
    if (EVP_DigestUpdate(state_->ctx.get(), data.data(), piece) != 1)
      state_->failed = true;
    data = data.subspan(piece);
  }
}

std::expected<std::vector<std::uint8_t>, CryptoError> Hasher::finish() {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(EVP_MD_get_size(state_->md)));
  unsigned int written = 0;
  const bool ok =
      !state_->failed && EVP_DigestFinal_ex(state_->ctx.get(), out.data(), &written) == 1;
  // Restarting the context, even after a failure, lets the same Hasher take a new message. If the
  // restart fails, the result just computed is still returned and the next finish reports the
  // failure.
  state_->failed = EVP_DigestInit_ex2(state_->ctx.get(), state_->md, nullptr) != 1;
  if (!ok)
    return std::unexpected(library_failure("digest"));
  out.resize(written);
  return out;
}

std::expected<std::vector<std::uint8_t>, CryptoError>
digest(HashKind kind, std::initializer_list<std::span<const std::uint8_t>> parts) {
  auto hasher = Hasher::create(kind);
  if (!hasher)
    return std::unexpected(std::move(hasher.error()));
  // The parts are hashed as one run of bytes with no separators, so "ab" and "c" give the same
  // digest as "abc".
  for (const auto &part : parts)
    hasher->update(part);
  return hasher->finish();
}

std::expected<std::vector<std::uint8_t>, CryptoError>
hmac(HashKind kind, std::span<const std::uint8_t> key,
     std::initializer_list<std::span<const std::uint8_t>> parts) {
  static EVP_MAC *const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  const char *name = md_name(kind);
  if (mac == nullptr || md_of(kind) == nullptr)
    return std::unexpected(library_failure("HMAC not available"));
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac));
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", const_cast<char *>(name), 0),
                         OSSL_PARAM_construct_end()};
  if (!ctx || EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1)
    return std::unexpected(library_failure("HMAC set-up"));
  for (auto part : parts) {
    while (!part.empty()) {
      const std::size_t piece = std::min(part.size(), max_piece);
      if (EVP_MAC_update(ctx.get(), part.data(), piece) != 1)
        return std::unexpected(library_failure("HMAC"));
      part = part.subspan(piece);
    }
  }
  // The buffer has room for the largest digest libcrypto supports and is cut to the true length
  // after the final call.
  std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
  std::size_t written = 0;
  if (EVP_MAC_final(ctx.get(), out.data(), &written, out.size()) != 1)
    return std::unexpected(library_failure("HMAC"));
  out.resize(written);
  return out;
}

std::expected<std::vector<std::uint8_t>, CryptoError>
digest_repeated(HashKind kind, std::initializer_list<std::span<const std::uint8_t>> parts,
                std::uint32_t rounds) {
  // SHA-1 and the plain SHA-2 kinds finish here. The others, among them SHA-512/224, SHA-512/256,
  // SHA-3, MD5 and RIPEMD-160, come back empty and go through the provider below.
  if (auto fast = sha_repeated(kind, parts, rounds))
    return std::move(*fast);
  const EVP_MD *md = md_of(kind);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (md == nullptr || !ctx || EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1)
    return std::unexpected(library_failure("digest set-up"));
  for (auto part : parts) {
    while (!part.empty()) {
      const std::size_t piece = std::min(part.size(), max_piece);
      if (EVP_DigestUpdate(ctx.get(), part.data(), piece) != 1)
        return std::unexpected(library_failure("digest"));
      part = part.subspan(piece);
    }
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(EVP_MD_get_size(md)));
  unsigned int written = 0;
  if (EVP_DigestFinal_ex(ctx.get(), out.data(), &written) != 1)
    return std::unexpected(library_failure("digest"));
  // The first digest above counts as round one, so rounds of 0 and 1 give the same result and 3
  // hashes the digest twice more. Reusing out as input and output works because update has
  // absorbed the old digest before the final call overwrites it.
  for (std::uint32_t round = 1; round < rounds; ++round) {
    if (EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), out.data(), written) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &written) != 1)
      return std::unexpected(library_failure("digest"));
  }
  out.resize(written);
  return out;
}

struct AesBlocks::State {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx;
};

AesBlocks::AesBlocks(std::unique_ptr<State> state) : state_(std::move(state)) {}
AesBlocks::~AesBlocks() = default;
AesBlocks::AesBlocks(AesBlocks &&) noexcept = default;
AesBlocks &AesBlocks::operator=(AesBlocks &&) noexcept = default;

std::expected<AesBlocks, CryptoError> AesBlocks::create(std::span<const std::uint8_t> key,
                                                        Direction direction) {
  const EVP_CIPHER *cipher = ecb_of(key.size());
  if (cipher == nullptr)
    return std::unexpected(CryptoError{"AES key must be 16 or 32 bytes"});
  auto state = std::make_unique<State>();
  state->ctx.reset(EVP_CIPHER_CTX_new());
  const int enc = direction == Direction::Encrypt ? 1 : 0;
  // Padding must be off: with it on, decryption would hold back the last block and the byte count
  // check in run would fail. The key schedule lives in the context, so the caller's key need not
  // outlive this call.
  if (!state->ctx ||
      EVP_CipherInit_ex2(state->ctx.get(), cipher, key.data(), nullptr, enc, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(state->ctx.get(), 0) != 1) {
    return std::unexpected(library_failure("AES set-up"));
  }
  return AesBlocks(std::move(state));
}

std::expected<void, CryptoError> AesBlocks::run(const std::uint8_t *in, std::uint8_t *out,
                                                std::size_t blocks) {
  // With 16-byte blocks a piece holds 2^26 of them, so the byte count passed below fits an int.
  constexpr std::size_t blocks_per_piece = max_piece / block_size;
  while (blocks > 0) {
    const std::size_t n = std::min(blocks, blocks_per_piece);
    const std::size_t bytes = n * block_size;
    int written = 0;
    // ECB without padding returns as many bytes as it takes, so no final call is needed and the
    // context can serve further runs. On failure, earlier pieces have already been written to out.
    if (EVP_CipherUpdate(state_->ctx.get(), out, &written, in, static_cast<int>(bytes)) != 1 ||
        static_cast<std::size_t>(written) != bytes) {
      return std::unexpected(library_failure("AES"));
    }
    in += bytes;
    out += bytes;
    blocks -= n;
  }
  return {};
}

std::expected<void, CryptoError> random_bytes(std::span<std::uint8_t> out) {
  // getrandom may return fewer bytes than asked for on large requests, so the loop goes on with
  // the rest. A signal that arrives before any byte is delivered shows up as EINTR and is simply
  // retried.
  while (!out.empty()) {
    const ssize_t got = getrandom(out.data(), out.size(), 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(CryptoError{std::string("random source: ") + std::strerror(errno)});
    }
    out = out.subspan(static_cast<std::size_t>(got));
  }
  return {};
}

} // namespace folvex_platform::crypto
