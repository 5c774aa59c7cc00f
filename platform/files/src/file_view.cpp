/*
 * Maps a regular file read-only into memory and gives the mapping to an owner that can be moved.
 * Opening checks the file, maps it and closes the descriptor whether or not that succeeds. A move
 * empties its source, so one object at a time unmaps the bytes.
 */
#include "folvex/platform/file_view.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace folvex_platform::files {
namespace {

IoError view_error(std::string_view path, std::string_view what, int code) {
  return IoError{code, fmt::format("couldn't {} {}: {}", what, path, std::strerror(code))};
}

}  // namespace

std::expected<FileView, IoError> FileView::open(std::string_view path) {
  const std::string name(path);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(view_error(path, "open", errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may overwrite errno.
    const int code = errno;
    ::close(fd);
    return std::unexpected(view_error(path, "read", code));
  }
  // A folder opens read-only without error, so it is turned away here, with EINVAL.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(view_error(path, "read", EINVAL));
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // mmap refuses a length of zero, so an empty file becomes a view with no mapping.
  if (size == 0) {
    ::close(fd);
    return FileView();
  }
  // Populated at once: the pages are the system's cached ones, so this maps them in one call
  // instead of taking a fault for each page on first reading.
  void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  const int code = errno;
  ::close(fd);  // the mapping keeps the file
  if (mapped == MAP_FAILED) return std::unexpected(view_error(path, "read", code));
  return FileView(static_cast<const std::uint8_t *>(mapped), size);
}

FileView::FileView(FileView &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileView &FileView::operator=(FileView &&other) noexcept {
  // Without this test, assigning a view to itself would unmap its own bytes.
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileView::~FileView() { release(); }

// Null data_ means nothing is mapped; resetting both fields makes a second call harmless.
void FileView::release() {
  if (data_) ::munmap(const_cast<std::uint8_t *>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace folvex_platform::files
