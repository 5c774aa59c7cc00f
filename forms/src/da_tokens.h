#pragma once
// The tokens of a default appearance string: runs of bytes between PDF white space.
#include <string_view>
#include <vector>

namespace folvex_forms::detail {

inline bool is_da_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

inline std::vector<std::string_view> da_tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_da_space(s[i]))
      ++i;
    const std::size_t start = i;
    while (i < s.size() && !is_da_space(s[i]))
      ++i;
    if (i > start)
      out.push_back(s.substr(start, i - start));
  }
  return out;
}

} // namespace folvex_forms::detail
