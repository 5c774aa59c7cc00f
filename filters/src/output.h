#pragma once
// Helpers shared by the decoders: bounded output growth and failure values.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "folvex/filters/filters.h"

namespace folvex_filters::detail {

// The limit every step actually works with: never above the global cap.
inline std::uint64_t effective_limit(std::uint64_t limit) { return std::min(limit, max_output); }

// Whether `extra` more bytes still fit under the limit.
inline bool fits(const Buffer& out, std::uint64_t extra, std::uint64_t limit) {
  return extra <= limit && out.size() <= limit - extra;
}

// Makes room for `extra` more bytes without letting the capacity pass the limit, so that a
// decoder's buffer never holds more memory than the output it is allowed to produce. The caller
// has checked fits(out, extra, limit).
inline void reserve_for(Buffer& out, std::size_t extra, std::uint64_t limit) {
  const std::size_t needed = out.size() + extra;
  if (needed <= out.capacity()) return;
  const std::uint64_t doubled = std::max<std::uint64_t>(out.capacity() * 2ull, needed);
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(doubled, limit)));
}

inline std::unexpected<Failure> corrupt(Buffer partial, std::string_view filter,
                                        std::string detail) {
  return std::unexpected(
      Failure{std::move(partial), FilterError::corrupt(std::string(filter), std::move(detail))});
}

inline std::unexpected<Failure> too_large(std::uint64_t limit) {
  return std::unexpected(Failure{Buffer{}, FilterError::too_large(limit)});
}

}  // namespace folvex_filters::detail
