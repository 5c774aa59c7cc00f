#pragma once
// Character classes shared by the sensitive-text matchers.
#include <cstddef>

#include "folvex/platform/icu_chars.h"
#include "folvex/redact/patterns.h"

namespace folvex_redact::patterns::chars {

inline bool digit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool ascii_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
inline bool alphanumeric(char32_t c) {
  return digit(c) || ascii_letter(c) || (c >= 0x80 && folvex_platform::icu::is_alphanumeric(c));
}
inline bool letter(char32_t c) {
  return ascii_letter(c) || (c >= 0x80 && folvex_platform::icu::is_alphabetic(c));
}

// The character at the position, or U+0000 past the end (which belongs to no class here).
inline char32_t at(Text text, std::size_t i) { return i < text.size() ? text[i] : U'\0'; }
// Whether a character stands before the position and is of the class.
template <class Class> bool before_is(Text text, std::size_t i, Class is) {
  return i > 0 && is(text[i - 1]);
}
// The number of digits from the position on.
inline std::size_t digit_run(Text text, std::size_t i) {
  std::size_t n = 0;
  while (i + n < text.size() && digit(text[i + n]))
    ++n;
  return n;
}

} // namespace folvex_redact::patterns::chars
