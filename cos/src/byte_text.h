#pragma once
// Small byte and digit helpers the readers and writers share.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "folvex/cos/bytes.h"

namespace folvex_cos::detail {

inline void append(bytes::Buffer& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

inline bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// True for a non-empty run of decimal digits.
inline bool all_digits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return is_digit(static_cast<std::uint8_t>(c)); });
}

// An offset into a file of `size` bytes, held at its end.
inline std::size_t clamp_offset(std::uint64_t offset, std::size_t size) {
  return offset > size ? size : static_cast<std::size_t>(offset);
}

}  // namespace folvex_cos::detail
