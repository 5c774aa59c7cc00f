#pragma once
// Character classes of the value formats and the call reader: Unicode white space, letters and
// digits, over UTF-8 text.
#include <string>
#include <string_view>

#include "folvex/cos/utf8.h"
#include "folvex/platform/icu_chars.h"

namespace folvex_forms::text {

inline bool is_space(char32_t c) { return folvex_cos::utf8::is_white_space(c); }
inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ASCII letters and digits, Unicode alphabetic and numeric characters.
inline bool is_letter_or_digit(char32_t c) {
  return is_ascii_digit(c) || is_ascii_letter(c) ||
         (c >= 0x80 && folvex_platform::icu::is_alphanumeric(c));
}
inline bool is_letter(char32_t c) {
  return is_ascii_letter(c) || (c >= 0x80 && folvex_platform::icu::is_alphabetic(c));
}
inline std::string_view trim(std::string_view s) { return folvex_cos::utf8::trim_white_space(s); }
inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

} // namespace folvex_forms::text
