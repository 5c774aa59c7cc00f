/*
 * Writes text for PDF syntax in two forms: UTF-16 code units as hex digits, and bytes as a
 * parenthesised literal string.
 */
#include "folvex/fonts/text.h"

#include <fmt/format.h>

#include "text_utf8.h"

namespace folvex_fonts {

std::string utf16_hex(std::string_view text) {
  std::string out;
  for (const char32_t c : utf8::decode(text)) {
    if (c >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
      const char32_t v = c - 0x10000;
      out += fmt::format("{:04X}{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    } else {
      out += fmt::format("{:04X}", static_cast<std::uint32_t>(c));
    }
  }
  return out;
}

std::string literal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out.push_back('(');
  for (char b : bytes) {
    switch (b) {
      // A PDF reader takes a raw CR in a literal as LF, so line ends are escaped to survive.
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '(':
      case ')':
      case '\\':
        out.push_back('\\');
        out.push_back(b);
        break;
      default:
        out.push_back(b);
    }
  }
  out.push_back(')');
  return out;
}

}  // namespace folvex_fonts
