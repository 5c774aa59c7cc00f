#include "text/reading_bidi.h"

#include <algorithm>

#include "folvex/platform/icu.h"
#include "folvex/platform/icu_chars.h"
#include "text/reading_chars.h"

namespace folvex_render::text::bidi {

namespace {

// Letters of left-to-right scripts; digits and punctuation take their direction from these.
bool is_ltr_letter(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
  return !chars::is_rtl(c) && folvex_platform::icu::is_alphabetic(c);
}

}  // namespace

bool to_reading_order(std::vector<std::size_t>& glyphs, std::vector<std::uint8_t>& breaks,
                      std::span<const char32_t> firsts) {
  const std::size_t n = glyphs.size();
  if (firsts.size() != n || breaks.size() != n) return false;
  // Glyphs painted left to right read, as a line of stored text, back into the order they were
  // written. A line whose left end is right-to-left is a right-to-left paragraph: written left
  // to right it would start with a left-to-right letter. (A right-to-left line that ends in a
  // Latin word cannot be told from a left-to-right one that ends in Hebrew; it is read as the
  // latter.)
  const auto strong = std::find_if(firsts.begin(), firsts.end(), [](char32_t c) {
    return chars::is_rtl(c) || is_ltr_letter(c);
  });
  const bool rtl_base = strong != firsts.end() && chars::is_rtl(*strong);
  auto runs = folvex_platform::icu::bidi_visual_runs(firsts, rtl_base);
  if (!runs) return false;
  std::vector<std::size_t> order;
  order.reserve(n);
  for (const auto& run : *runs) {
    if (run.start > n || run.length > n - run.start) return false;
    for (std::size_t k = 0; k < run.length; ++k)
      order.push_back(run.level % 2 ? run.start + run.length - 1 - k : run.start + k);
  }
  if (order.size() != n) return false;
  std::vector<std::size_t> moved(n);
  std::vector<std::uint8_t> moved_breaks(n, 0);
  for (std::size_t m = 0; m < n; ++m) {
    moved[m] = glyphs[order[m]];
    if (m == 0) continue;
    const std::size_t lo = std::min(order[m - 1], order[m]), hi = std::max(order[m - 1], order[m]);
    for (std::size_t k = lo + 1; k <= hi; ++k) moved_breaks[m] |= breaks[k];
  }
  glyphs = std::move(moved);
  breaks = std::move(moved_breaks);
  return true;
}

}  // namespace folvex_render::text::bidi
