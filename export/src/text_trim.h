#pragma once
// Small text helpers shared by the flow and the writers.
#include <cstdint>
#include <string_view>

namespace folvex_export {

constexpr std::string_view ascii_space = " \t\n\r\f\v";

// The text without leading and trailing ASCII white space.
inline std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(ascii_space);
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(ascii_space) - first + 1);
}

// The text without leading ASCII white space.
inline std::string_view trimmed_start(std::string_view text) {
  const auto first = text.find_first_not_of(ascii_space);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The text without trailing ASCII white space.
inline std::string_view trimmed_end(std::string_view text) {
  const auto last = text.find_last_not_of(ascii_space);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// Whether a character is left out of every written text: controls other than tab, LF and CR,
// DEL and the two non-characters U+FFFE and U+FFFF.
constexpr bool dropped_character(char32_t c) {
  if (c == U'\t' || c == U'\n' || c == U'\r')
    return false;
  return c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF;
}

} // namespace folvex_export
