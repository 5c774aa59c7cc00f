/*
 * Trims and compares text byte by byte under ASCII rules, whatever the locale, so the bytes of
 * multi-byte UTF-8 characters are left as they are.
 */
#pragma once
// Small text helpers of the application state's files.
#include <cstddef>
#include <string>
#include <string_view>

namespace folvex_ui::text {

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result points into the caller's characters and must not outlive them; all-blank text gives
// an empty view.
inline std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace folvex_ui::text
