// Object streams: decoding one and reading its table of (object number, offset) pairs.
#include <algorithm>
#include <limits>

#include "document_cache.h"
#include "folvex/cos/parser.h"

namespace folvex_cos::document {

using object::Object;

namespace {

constexpr std::int64_t max_objstm_entries = 1000000;  // a larger /N is hostile

// /N or /First: an integer, or a finite real with no fraction; anything else 0.
std::int64_t count_of(const object::Dict& dict, std::string_view key) {
  return dict.int_value(key).value_or(0);
}

}  // namespace

// Loads the container through try_get, so edits, decryption and cycle refusal apply to it as to
// any object. Only successful decodes are cached.
std::expected<std::shared_ptr<const ObjStm>, CosError> Document::objstm(std::uint32_t num) const {
  std::shared_ptr<const ObjStm> hit;
  if (!objstm_cache->streams.with([&](auto& map) {
        if (auto it = map.find(num); it != map.end()) hit = it->second;
      })) {
    return std::unexpected(CosError::poisoned());
  }
  if (hit) return hit;

  auto loaded = try_get(num);
  if (!loaded) return std::unexpected(loaded.error());
  const object::Stream* stream = (*loaded)->as_stream();
  // Also the way out for a container number absent from the file, which try_get returns as null.
  if (!stream) return std::unexpected(CosError::missing(num));

  // A negative /N counts as 0, and the upper bound keeps the value within the 32-bit declared
  // field.
  const std::int64_t declared =
      std::clamp<std::int64_t>(count_of(stream->dict, "N"), 0, max_objstm_entries);
  const std::int64_t first = std::max<std::int64_t>(count_of(stream->dict, "First"), 0);

  auto decoded = stream->decoded_within(stream_limit);
  if (!decoded) return std::unexpected(decoded.error());

  auto result = std::make_shared<ObjStm>();
  result->declared = static_cast<std::uint32_t>(declared);
  result->data = std::make_shared<const bytes::Buffer>(std::move(*decoded));
  parser::Lexer lex(std::span<const std::uint8_t>(*result->data), 0);
  for (std::int64_t i = 0; i < declared; ++i) {
    auto number = lex.object_depth(0);
    // A malformed pair ends the table but keeps the pairs before it, so entries can be shorter
    // than declared.
    if (!number || number->kind() != Object::Kind::Integer) break;
    auto offset = lex.object_depth(0);
    if (!offset || offset->kind() != Object::Kind::Integer) break;
    const auto n = std::max<std::int64_t>(std::get<std::int64_t>(number->value()), 0);
    const auto o = std::max<std::int64_t>(std::get<std::int64_t>(offset->value()), 0);
    std::uint64_t at = 0;
    // Stores offsets from the start of the data, not from /First: /First 40 and offset 12 give 52.
    // Overflow saturates.
    if (__builtin_add_overflow(static_cast<std::uint64_t>(o), static_cast<std::uint64_t>(first),
                               &at)) {
      at = std::numeric_limits<std::uint64_t>::max();
    }
    result->entries.emplace_back(static_cast<std::uint32_t>(static_cast<std::uint64_t>(n)), at);
  }

  std::shared_ptr<const ObjStm> shared = std::move(result);
  // If two threads decoded the same stream, the later one stays cached and the other's pointer
  // remains valid.
  if (!objstm_cache->streams.with([&](auto& map) { map[num] = shared; })) {
    return std::unexpected(CosError::poisoned());
  }
  objstm_cache->decodes.fetch_add(1, std::memory_order_relaxed);
  return shared;
}

}  // namespace folvex_cos::document
