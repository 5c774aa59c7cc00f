#pragma once
// UTF-8 decoding for the outline functions; malformed bytes become U+FFFD one at a time.
#include <cstddef>
#include <string_view>

namespace folvex_fonts::detail {

// Decodes the character at pos and moves pos past it.
inline char32_t next_char(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  std::size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return U'\uFFFD';
  }
  if (s.size() - pos < len) {
    ++pos;
    return U'\uFFFD';
  }
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return U'\uFFFD';
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return U'\uFFFD';
  }
  pos += len;
  return c;
}

// Whether a byte offset is the start of a character (or the end of the text).
inline bool on_char_boundary(std::string_view s, std::size_t pos) {
  if (pos > s.size()) return false;
  if (pos == s.size()) return true;
  return (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

}  // namespace folvex_fonts::detail
