#pragma once
// UTF-8 reading and writing shared by the fonts code.
#include <cstddef>
#include <string>
#include <string_view>

namespace folvex_fonts::utf8 {

constexpr char32_t replacement = 0xFFFD;

struct Decoded {
  char32_t c = replacement;
  std::size_t length = 1;  // bytes used, at least 1
};

// The character at pos (pos < text.size()); a malformed sequence gives U+FFFD for one byte.
Decoded decode_at(std::string_view text, std::size_t pos);
// Whether the bytes are valid UTF-8 throughout.
bool valid(std::string_view text);
// Appends the UTF-8 form of a Unicode scalar value (anything else appends U+FFFD).
void append(std::string& out, char32_t c);
// Invalid sequences replaced by U+FFFD.
std::string sanitize(std::string_view bytes);

// Calls f(c, start, length) for each character.
template <typename F>
void for_each(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    Decoded d = decode_at(text, pos);
    f(d.c, pos, d.length);
    pos += d.length;
  }
}

}  // namespace folvex_fonts::utf8
