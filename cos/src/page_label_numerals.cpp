/*
 * Builds lowercase letter and roman labels from a number. Both functions work out the length
 * before adding text and return nullopt past the smaller of max_len and max_label_len, so a huge
 * number cannot build a huge string.
 */
#include "folvex/cos/page_label_numerals.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace folvex_cos::page_labels {
namespace {

struct RomanStep {
  std::uint64_t value;
  std::string_view symbol;
};

// Must stay in descending order with the subtractive pairs in place: the greedy walk in roman()
// then turns 1994 into m, cm, xc, iv.
constexpr std::array<RomanStep, 13> roman_steps{{
    {1000, "m"},
    {900, "cm"},
    {500, "d"},
    {400, "cd"},
    {100, "c"},
    {90, "xc"},
    {50, "l"},
    {40, "xl"},
    {10, "x"},
    {9, "ix"},
    {5, "v"},
    {4, "iv"},
    {1, "i"},
}};

}  // namespace

std::optional<std::string> alpha(std::uint64_t n, std::size_t max_len) {
  std::size_t limit = std::min(max_len, max_label_len);
  // Zero is treated like 1; 28 gives k = 27, so two letters, "bb".
  std::uint64_t k = n == 0 ? 0 : n - 1;
  std::uint64_t count = k / 26 + 1;  // k / 26 is at most 2^64 / 26, so this cannot overflow
  if (count > limit) return std::nullopt;
  return std::string(static_cast<std::size_t>(count), static_cast<char>('a' + k % 26));
}

std::optional<std::string> roman(std::uint64_t n, std::size_t max_len) {
  std::size_t limit = std::min(max_len, max_label_len);
  std::string text;
  for (const RomanStep& step : roman_steps) {
    std::uint64_t q = n / step.value;
    std::uint64_t added = 0;
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(q, step.symbol.size(), &added) ||
        __builtin_add_overflow(text.size(), added, &total) || total > limit) {
      return std::nullopt;
    }
    for (std::uint64_t i = 0; i < q; ++i) text += step.symbol;
    n %= step.value;
  }
  return text;
}

}  // namespace folvex_cos::page_labels
