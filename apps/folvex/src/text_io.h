#pragma once
// Small text and file-descriptor helpers of start-up.
#include <errno.h>
#include <unistd.h>

#include <string_view>

namespace folvex::text_io {

inline std::string_view trim(std::string_view text) {
  const std::string_view blanks = " \t\r\n\v\f";
  auto begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos)
    return {};
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Writes all of `bytes`, repeating interrupted writes; false when a write fails or takes nothing.
inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

} // namespace folvex::text_io
