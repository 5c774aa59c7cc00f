#pragma once
// UTF-8 decoding and encoding for the interface texts (private to folvex_ui).
#include <cstddef>
#include <string>
#include <string_view>

namespace folvex_ui::utf8 {

struct Decoded {
  char32_t code_point = 0;  // U+FFFD for an ill-formed sequence
  std::size_t length = 0;   // bytes taken, at least 1
  bool well_formed = true;
};

// The code point that starts at byte i (i < s.size()); an ill-formed sequence takes its maximal
// well-formed prefix, at least one byte.
Decoded next(std::string_view s, std::size_t i);

// Every code point of s, with U+FFFD for each ill-formed sequence.
std::u32string decode(std::string_view s);
bool is_valid(std::string_view s);

void append(std::string& out, char32_t c);
std::string encode(std::u32string_view s);

}  // namespace folvex_ui::utf8

namespace folvex_ui::text {

// Leading and trailing Unicode White_Space removed.
std::string_view trim_white_space(std::string_view s);
// True when every character is Unicode White_Space (also for the empty text).
bool is_blank(std::string_view s);

}  // namespace folvex_ui::text
