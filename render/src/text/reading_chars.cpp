/*
 * Works out which script and spacing traits the text of one glyph has. Script membership comes
 * from fixed code point ranges, while combining marks and white space beyond ASCII are asked of
 * ICU. UTF-8 reading and writing go through the shared helpers, and nothing is kept between calls.
 */
#include "text/reading_chars.h"

#include "folvex/cos/utf8.h"
#include "folvex/platform/icu.h"
#include "folvex/platform/icu_chars.h"

namespace folvex_render::text::chars {

namespace {

// Both ends are included.
struct Range {
  char32_t first, last;
};

constexpr Range cjk_ranges[] = {{0x1100, 0x11FF}, {0x2E80, 0x9FFF}, {0xAC00, 0xD7AF},
                                {0xF900, 0xFAFF}, {0xFF00, 0xFFEF}, {0x20000, 0x3134F}};
constexpr Range complex_ranges[] = {
    {0x0300, 0x036F}, {0x0900, 0x0DFF}, {0x0E00, 0x0EFF}, {0x1000, 0x109F}, {0x1780, 0x17FF}};
constexpr Range rtl_ranges[] = {
    {0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF}, {0x10800, 0x10FFF}, {0x1E800, 0x1EFFF}};

template <std::size_t N> bool in(const Range (&ranges)[N], char32_t c) {
  for (const Range &r : ranges)
    if (c >= r.first && c <= r.last)
      return true;
  return false;
}

// Calls f for every code point of the UTF-8 text; ill-formed bytes become U+FFFD.
template <typename F> void for_each_char(std::string_view s, F f) {
  folvex_cos::utf8::for_each(s, [&](char32_t c, std::size_t, std::size_t) { f(c); });
}

} // namespace

std::u32string decode(std::string_view s) { return folvex_cos::utf8::decode(s); }

void append_utf8(std::string &out, char32_t c) { folvex_cos::utf8::append(out, c); }

bool is_white_space(char32_t c) {
  if (c < 0x80)
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return folvex_platform::icu::is_white_space(c);
}

bool is_rtl(char32_t c) { return in(rtl_ranges, c); }

Classes classify_text(std::string_view utf8) {
  Classes k;
  // Holds until a character disproves it, so empty text counts as white space only.
  k.whitespace_only = true;
  // Compares the whole text: two full stops in one glyph are no leader dot.
  k.leader_dot = utf8 == "." || utf8 == "\u00B7" || utf8 == "\u2024" || utf8 == "\u2026";
  bool first = true;
  for_each_char(utf8, [&](char32_t c) {
    // Only the first character is asked about: "a" followed by U+0301 is complex but not
    // mark_first.
    if (first && c >= 0x300)
      k.mark_first = folvex_platform::icu::is_mark(c);
    first = false;
    if (c < 0x80) {
      if (!is_white_space(c))
        k.whitespace_only = false;
      // The script ranges all start above ASCII, so their scans can be skipped.
      return;
    }
    k.cjk = k.cjk || in(cjk_ranges, c);
    k.complex = k.complex || in(complex_ranges, c);
    k.rtl = k.rtl || in(rtl_ranges, c);
    if (!is_white_space(c))
      k.whitespace_only = false;
  });
  return k;
}

} // namespace folvex_render::text::chars
