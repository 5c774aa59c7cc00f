#pragma once
// UTF-8 helpers of the fonts code: the shared decoder and two small additions.
#include <cstddef>
#include <string_view>

#include "folvex/cos/utf8.h"

namespace folvex_fonts {

namespace utf8 = folvex_cos::utf8;

namespace detail {

// Decodes the character at pos and moves pos past it (U+FFFD for an ill-formed sequence).
inline char32_t next_char(std::string_view s, std::size_t& pos) {
  const utf8::Decoded d = utf8::decode_at(s, pos);
  pos += d.length;
  return d.c;
}

// Whether a byte offset is the start of a character (or the end of the text).
inline bool on_char_boundary(std::string_view s, std::size_t pos) {
  if (pos > s.size()) return false;
  if (pos == s.size()) return true;
  return (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

}  // namespace detail
}  // namespace folvex_fonts
