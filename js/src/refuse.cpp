// The pre-scan: text the recursive parser could not take safely is refused in one linear pass,
// before any thread starts.
#include <fmt/format.h>

#include "folvex/js/run.h"

namespace folvex_js {

std::optional<std::string> refuse(std::string_view text) {
  if (text.size() > max_script_bytes)
    return fmt::format("the script is too long ({} KiB; the limit is {} KiB)", text.size() / 1024,
                       max_script_bytes / 1024);
  static constexpr const char *too_deep = "the script is nested too deeply to run safely";
  int depth = 0;
  int unary = 0;
  int questions = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    switch (c) {
    case '(':
    case '[':
    case '{':
      if (++depth > max_nesting)
        return too_deep;
      unary = 0;
      break;
    case ')':
    case ']':
    case '}':
      if (depth > 0)
        --depth;
      unary = 0;
      break;
    case '!':
    case '+':
    case '-':
    case '~':
      if (++unary > max_unary_run)
        return too_deep;
      break;
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\f':
      break;
    case '\'':
    case '"':
      // A string ends at its quote or at the end of the line.
      for (++i; i < n && text[i] != c && text[i] != '\n'; ++i)
        if (text[i] == '\\')
          ++i;
      unary = 0;
      break;
    case '/':
      if (i + 1 < n && text[i + 1] == '*') {
        const std::size_t end = text.find("*/", i + 2);
        if (end == std::string_view::npos)
          return std::nullopt;
        i = end + 1;
      } else if (i + 1 < n && text[i + 1] == '/') {
        const std::size_t end = text.find('\n', i + 2);
        if (end == std::string_view::npos)
          return std::nullopt;
        i = end;  // the line feed is white space
      } else {
        unary = 0;
      }
      break;
    case '?':
      if (++questions > max_question_marks)
        return too_deep;
      unary = 0;
      break;
    default:
      unary = 0;
      break;
    }
  }
  return std::nullopt;
}

} // namespace folvex_js
