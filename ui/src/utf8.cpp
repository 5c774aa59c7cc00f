/*
 * Turns UTF-8 into code points and back, and trims Unicode white space from texts. Reading goes
 * through next(), which judges one sequence and says how many bytes it took; decode(), is_valid()
 * and trim_white_space() advance by that length, which is at least 1, so their loops end on
 * damaged text too. Writing goes through append(), which encode() calls per code point. No state
 * is kept between calls.
 */
#include "utf8.h"

namespace folvex_ui::utf8 {

Decoded next(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  char32_t c = 0;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    // The narrowed bounds apply to the first continuation byte: E0 80 would be an overlong form,
    // so A0 is the least allowed.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0xFFFD, 1, false};
  }
  std::size_t len = 1;
  for (std::size_t k = 0; k < need; ++k) {
    // The text ends inside the sequence: a final E2 82 gives one U+FFFD of length 2.
    if (i + len >= s.size()) return {0xFFFD, len, false};
    const auto b = static_cast<unsigned char>(s[i + len]);
    // The offending byte is not consumed, as it may start the next character.
    if (b < lo || b > hi) return {0xFFFD, len, false};
    lo = 0x80;
    hi = 0xBF;
    // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
    c = (c << 6) | (b & 0x3F);
    ++len;
  }
  return {c, len, true};
}

std::u32string decode(std::string_view s) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is room enough.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = next(s, i);
    out.push_back(d.code_point);
    i += d.length;
  }
  return out;
}

bool is_valid(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = next(s, i);
    if (!d.well_formed) return false;
    i += d.length;
  }
  return true;
}

void append(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF have no UTF-8 form; replacing them keeps the output well
  // formed.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append(out, c);
  return out;
}

}  // namespace folvex_ui::utf8

#include "folvex/platform/icu.h"

namespace folvex_ui::text {

// The result is a view into s and lives no longer than its text. For "  a b " begin is 2 and end
// 5, giving "a b" with its inner space kept.
std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = s.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::next(s, i);
    if (!folvex_platform::icu::is_white_space(d.code_point)) {
      if (begin == s.size()) begin = i;
      end = i + d.length;
    }
    i += d.length;
  }
  // begin never moved, so nothing but white space was seen.
  if (begin == s.size()) return s.substr(s.size());
  return s.substr(begin, end - begin);
}

bool is_blank(std::string_view s) { return trim_white_space(s).empty(); }

}  // namespace folvex_ui::text
