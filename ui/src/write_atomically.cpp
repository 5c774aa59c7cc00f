// Writing a file whole or not at all: a temporary file beside it, flushed, then renamed over it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "folvex/ui/app.h"

namespace folvex_ui {

namespace {
std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  // write() may take just part of the data, so the loop continues from what is done.
  while (done < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal came before anything was written; the same piece is tried again.
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content.
  if (::fsync(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}
}  // namespace

std::expected<void, std::string> write_atomically(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes) {
  auto temp = path;
  // Beside the target because rename() works within one file system; the process id keeps two
  // processes apart, as in "a.pdf.42.tmp".
  temp += fmt::format(".{}.tmp", ::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  auto written = write_all(fd, bytes);
  // close() can report a late write error, but an earlier error keeps its reason.
  if (::close(fd) != 0 && written) written = std::unexpected(std::string(std::strerror(errno)));
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) {
    written = std::unexpected(std::string(std::strerror(errno)));
  }
  // After a failure the target still has its old content and just the temporary is removed.
  if (!written) ::unlink(temp.c_str());
  return written;
}

}  // namespace folvex_ui
