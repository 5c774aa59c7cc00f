#pragma once
#include <cstdint>

namespace folvex_filters::detail {

// PDF white space: NUL, TAB, LF, FF, CR and space.
constexpr bool white_space(std::uint8_t b) {
  return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

}  // namespace folvex_filters::detail
