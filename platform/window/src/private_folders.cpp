/*
 * Makes a path level by level, leaving the mode of existing levels alone, and returns failures as
 * text.
 */
#include "private_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace folvex_platform::window {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

} // namespace

std::expected<void, std::string> make_private_folders(const std::filesystem::path &folder) {
  std::filesystem::path current;
  for (const auto &part : folder) {
    // For /a/b this tries /, then /a, then /a/b.
    current /= part;
    if (::mkdir(current.c_str(), 0700) == 0)
      continue;
    int err = errno;
    if (err != EEXIST)
      return std::unexpected(fmt::format("{}: {}", current.string(), errno_text(err)));
  }
  // EEXIST also covers a plain file, so the end result is checked; a link to a folder passes, an
  // empty path fails.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::unexpected(fmt::format("{} is not a folder", folder.string()));
  }
  return {};
}

} // namespace folvex_platform::window
