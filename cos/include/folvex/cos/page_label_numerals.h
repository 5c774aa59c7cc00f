#pragma once
// The letter and roman-numeral forms of page-label numbers, in lower case (callers upper-case
// them for the upper-case styles). Both refuse to build text longer than their limit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace folvex_cos::page_labels {

// Every limit is lowered to this, so a huge label start cannot build a huge string.
constexpr std::size_t max_label_len = 1024;

// a..z, then aa..zz, aaa..: the letter of (n - 1) mod 26 repeated (n - 1) / 26 + 1 times;
// 0 counts as 1. None when longer than min(max_len, max_label_len).
std::optional<std::string> alpha(std::uint64_t n, std::size_t max_len);

// Roman numerals without an upper bound (4000 is mmmm); 0 is the empty text. None when longer
// than min(max_len, max_label_len).
std::optional<std::string> roman(std::uint64_t n, std::size_t max_len);

}  // namespace folvex_cos::page_labels
