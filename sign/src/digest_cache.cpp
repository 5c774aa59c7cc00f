// The per-document cache of byte-range digests and opened signed revisions.
#include <memory>

#include "folvex/sign/validate.h"

namespace folvex_sign::pdf {

// Hashes 64 windows of at most 1024 bytes plus the length, so the cost stays flat however large
// the input grows. Input shorter than one window contributes its whole content 64 times.
std::array<std::uint8_t, 32> fingerprint(ByteView bytes) {
  constexpr std::size_t window = 1024;
  constexpr std::size_t windows = 64;
  const std::size_t n = bytes.size();
  std::vector<ByteView> pieces;
  pieces.reserve(windows + 1);
  for (std::size_t k = 0; k < windows; ++k) {
    // Starts run evenly from 0 to n - 1024, so the last window ends exactly at n. With n = 65536
    // the step is 64512 / 63 = 1024 and the windows lie end to end.
    const std::size_t start = n < window ? 0 : k * (n - window) / (windows - 1);
    const std::size_t end = std::min(n, start + window);
    pieces.push_back(bytes.subspan(start, end - start));
  }
  // Big-endian, so a length of 258 ends in 01 02. The view pushed below needs this array alive
  // until the digest is taken.
  std::array<std::uint8_t, 8> length{};
  for (std::size_t i = 0; i < 8; ++i)
    length[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (56 - 8 * i));
  pieces.push_back(length);
  const Bytes sum = keys::DigestAlg(keys::DigestAlg::Sha256).digest(pieces);
  std::array<std::uint8_t, 32> out{};
  if (sum.size() == out.size())
    std::copy(sum.begin(), sum.end(), out.begin());
  return out;
}

namespace {

// Runs a look-up or store under the part's lock; a failure inside marks the part abandoned, as
// a poisoned lock would, so that it is neither consulted nor filled afterwards.
template <typename PartT, typename Body> bool cache_locked(PartT &part, Body &&body) {
  std::lock_guard guard(part.lock);
  if (part.abandoned)
    return false;
  try {
    body(part.map);
    return true;
  } catch (...) {
    part.abandoned = true;
    return false;
  }
}

} // namespace

// Requires first_end <= size and second_start <= second_end <= size, as the spans are cut
// unchecked. The lock is free while hashing, so two callers that miss together both compute and
// both count a miss.
Bytes DigestCache::digest(keys::DigestAlg alg, ByteView bytes, std::size_t first_end,
                          std::size_t second_start, std::size_t second_end) {
  // Only bytes up to second_end enter the fingerprint, so data appended after the signed ranges
  // leaves the key unchanged.
  const DigestKey key{first_end, second_start, second_end, static_cast<int>(alg.value()),
                      fingerprint(bytes.first(second_end))};
  std::optional<Bytes> found;
  cache_locked(digests_, [&](auto &map) {
    if (const auto it = map.find(key); it != map.end())
      found = it->second;
  });
  if (found)
    return *found;
  const Bytes computed = alg.digest({bytes.first(first_end),
                                     bytes.subspan(second_start, second_end - second_start)});
  cache_locked(digests_, [&](auto &map) {
    ++digests_.misses;
    // A full map is emptied as a whole, which bounds its size without tracking which entries are
    // in use.
    if (map.size() >= max_cached_digests)
      map.clear();
    map.insert_or_assign(key, computed);
  });
  return computed;
}

std::optional<folvex_cos::document::Document> DigestCache::revision(ByteView bytes,
                                                                    std::size_t length) {
  const RevisionKey key{length, fingerprint(bytes.first(length))};
  std::optional<folvex_cos::document::Document> found;
  cache_locked(revisions_, [&](auto &map) {
    if (const auto it = map.find(key); it != map.end())
      found = it->second.clone();
  });
  if (found)
    return found;
  auto cut = std::make_shared<const Bytes>(bytes.begin(), bytes.begin() + length);
  auto opened = folvex_cos::document::Document::open_with_stream_limit(std::move(cut), std::nullopt,
                                                                       revision_stream_limit);
  // A prefix that doesn't open is neither stored nor counted, so asking again parses it again.
  if (!opened)
    return std::nullopt;
  cache_locked(revisions_, [&](auto &map) {
    ++revisions_.misses;
    if (map.size() >= max_cached_revisions)
      map.clear();
    // The clone must be taken before opened is moved out to the caller.
    map.insert_or_assign(key, opened->clone());
  });
  return std::move(*opened);
}

std::size_t DigestCache::digests_computed() const {
  std::lock_guard guard(digests_.lock);
  return digests_.misses;
}

std::size_t DigestCache::revisions_opened() const {
  std::lock_guard guard(revisions_.lock);
  return revisions_.misses;
}

} // namespace folvex_sign::pdf
