#pragma once
// UTF-8 for the natives that count or map characters, over the shared reader and writer.
#include <string>
#include <string_view>

#include "folvex/cos/utf8.h"

namespace folvex_js {

// The code point at s[i] and its byte length in len; an ill-formed sequence is U+FFFD.
inline char32_t utf8_at(std::string_view s, std::size_t i, std::size_t &len) {
  const folvex_cos::utf8::Decoded d = folvex_cos::utf8::decode_at(s, i);
  len = d.length;
  return d.c;
}

inline std::u32string utf8_decode(std::string_view s) { return folvex_cos::utf8::decode(s); }

inline void utf8_append(std::string &out, char32_t c) { folvex_cos::utf8::append(out, c); }

// Characters (code points) in a UTF-8 text.
inline std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += folvex_cos::utf8::decode_at(s, i).length)
    ++n;
  return n;
}

} // namespace folvex_js
