// Natural text order: runs of ASCII digits compare by value, everything else by its full
// lower-case mapping, so "file2" sorts before "file10" and "A" equals "a".
#include <string>

#include "folvex/platform/icu_chars.h"
#include "folvex/ui/combine/combine_tab.h"

namespace folvex_ui::combine_ui {

namespace {

// Reads one character; a byte that does not begin a valid sequence stands for U+FFFD.
char32_t next_char(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3
                                       : (lead >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return U'\uFFFD';
  }
  char32_t c = length == 1 ? lead : lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) {
      ++at;
      return U'\uFFFD';
    }
    c = (c << 6) | (byte(at + i) & 0x3f);
  }
  at += length;
  return c;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The run of ASCII digits from `at`, without its leading zeros; `at` moves past the run.
std::string_view digit_run(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && digit(text[at])) ++at;
  std::string_view run = text.substr(start, at - start);
  while (!run.empty() && run.front() == '0') run.remove_prefix(1);
  return run;
}

std::u32string lowered(char32_t c) {
  if (c >= U'A' && c <= U'Z') return std::u32string(1, c - U'A' + U'a');
  if (c < 0xC0) return std::u32string(1, c);
  return folvex_platform::icu::lower_mapping(c);
}

}  // namespace

std::weak_ordering natural(std::string_view left, std::string_view right) {
  std::size_t l = 0, r = 0;
  while (true) {
    if (r >= right.size()) return l < left.size() ? std::weak_ordering::greater
                                                 : std::weak_ordering::equivalent;
    if (l >= left.size()) return std::weak_ordering::less;
    if (digit(left[l]) && digit(right[r])) {
      const std::string_view a = digit_run(left, l);
      const std::string_view b = digit_run(right, r);
      if (a.size() != b.size()) return a.size() < b.size() ? std::weak_ordering::less
                                                           : std::weak_ordering::greater;
      if (const int c = a.compare(b); c != 0)
        return c < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
      continue;
    }
    const std::u32string a = lowered(next_char(left, l));
    const std::u32string b = lowered(next_char(right, r));
    if (a != b) return a < b ? std::weak_ordering::less : std::weak_ordering::greater;
  }
}

}  // namespace folvex_ui::combine_ui
