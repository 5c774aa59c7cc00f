#pragma once
// UTF-8 reading and writing for every library. An ill-formed sequence reads as one U+FFFD for its
// maximal well-formed prefix (at least one byte), as Unicode recommends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folvex_cos::utf8 {

constexpr char32_t replacement = 0xFFFD;

struct Decoded {
  char32_t c = replacement;
  std::size_t length = 1;  // bytes taken, at least 1
  bool well_formed = false;
};

// The character that starts at byte pos (pos < s.size()).
inline Decoded decode_at(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<std::uint8_t>(s[pos]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < need; ++k) {
    if (pos + length >= s.size()) return {replacement, length, false};
    const auto b = static_cast<std::uint8_t>(s[pos + length]);
    if (b < lo || b > hi) return {replacement, length, false};
    lo = 0x80;
    hi = 0xBF;
    c = (c << 6) | (b & 0x3F);
    ++length;
  }
  return {c, length, true};
}

// Decodes the character at s[i] and moves i past it; false (out untouched) for an ill-formed
// sequence.
inline bool next(std::string_view s, std::size_t& i, char32_t& out) {
  const Decoded d = decode_at(s, i);
  i += d.length;
  if (!d.well_formed) return false;
  out = d.c;
  return true;
}

// Calls f(c, start, length) for each character.
template <typename F>
void for_each(std::string_view s, F&& f) {
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_at(s, pos);
    f(d.c, pos, d.length);
    pos += d.length;
  }
}

inline bool valid(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_at(s, pos);
    if (!d.well_formed) return false;
    pos += d.length;
  }
  return true;
}

// Appends a Unicode scalar value; a surrogate or a value above U+10FFFF appends U+FFFD.
inline void append(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement;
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

// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD.
inline std::string lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_at(s, pos);
    if (d.well_formed) {
      out.append(s.substr(pos, d.length));
    } else {
      append(out, replacement);
    }
    pos += d.length;
  }
  return out;
}

inline std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for_each(s, [&](char32_t c, std::size_t, std::size_t) { out.push_back(c); });
  return out;
}

inline std::string encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append(out, c);
  return out;
}

// Characters with the Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The text without leading and trailing Unicode white space.
inline std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = s.size();
  std::size_t end = s.size();
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_at(s, pos);
    if (!is_white_space(d.c)) {
      if (begin == s.size()) begin = pos;
      end = pos + d.length;
    }
    pos += d.length;
  }
  return s.substr(begin, end - begin);
}

}  // namespace folvex_cos::utf8
