#pragma once
// Percent escapes of file addresses ("%20"), shared by the file dialogs' portal answers and the
// program's command line, which apply their own rules to what an escape decodes to.
#include <cstddef>
#include <optional>
#include <string_view>

namespace folvex_platform::percent {

// The value of one hexadecimal digit, or -1.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The byte that the escape at text[at] stands for: a '%' followed by two hexadecimal digits.
// None for anything else, including an escape cut short by the end of the text.
constexpr std::optional<char> escape_at(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '%' || text.size() - at < 3)
    return std::nullopt;
  const int high = hex_value(text[at + 1]);
  const int low = hex_value(text[at + 2]);
  if (high < 0 || low < 0)
    return std::nullopt;
  return static_cast<char>(high * 16 + low);
}

} // namespace folvex_platform::percent
