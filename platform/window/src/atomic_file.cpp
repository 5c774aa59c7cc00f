#include "atomic_file.h"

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
    current /= part;
    if (::mkdir(current.c_str(), 0700) == 0)
      continue;
    int err = errno;
    if (err != EEXIST)
      return std::unexpected(fmt::format("{}: {}", current.string(), errno_text(err)));
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::unexpected(fmt::format("{} is not a folder", folder.string()));
  }
  return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path &target,
                                                       std::string_view bytes,
                                                       bool fail_before_rename) {
  const std::filesystem::path folder = target.parent_path();
  std::filesystem::path temp;
  int fd = -1;
  int last_error = 0;
  for (int n = 0; n < max_temporary_names && fd < 0; ++n) {
    temp = folder / fmt::format(".{}.tmp-{}-{}", target.filename().string(), ::getpid(), n);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      last_error = errno;
  }
  if (fd < 0) {
    return std::unexpected(fmt::format("cannot create a temporary file in {}: {}", folder.string(),
                                       errno_text(last_error)));
  }
  auto fail = [&](std::string why) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(std::move(why));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return fail(fmt::format("cannot write {}: {}", temp.string(), errno_text(errno)));
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
    return fail(fmt::format("cannot sync {}: {}", temp.string(), errno_text(errno)));
  }
  if (fail_before_rename)
    return fail("the write was made to fail");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(fmt::format("cannot close {}: {}", temp.string(), errno_text(err)));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(fmt::format("cannot replace {}: {}", target.string(), errno_text(err)));
  }
  // The rename is durable only once the folder is synced.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

} // namespace folvex_platform::window
