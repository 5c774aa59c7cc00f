// Writing a file whole or not at all: an exclusive temporary file beside it, flushed, renamed
// over it, and the folder flushed so that the rename itself survives a power cut.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "folvex/platform/files.h"

namespace folvex_platform::files {

namespace {

constexpr std::size_t max_base_bytes = 128;
constexpr int attempts = 16;

thread_local WriteSeams seams;

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
  v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
  v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
  v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

// Two keys per thread, drawn once from the system random source; each call takes the current
// pair and moves the first key on, so no two calls of a thread share a pair.
std::pair<std::uint64_t, std::uint64_t> next_keys() {
  if (seams.keys) return seams.keys();
  thread_local std::pair<std::uint64_t, std::uint64_t> keys = [] {
    std::uint64_t k[2] = {0, 0};
    std::size_t got = 0;
    auto* out = reinterpret_cast<unsigned char*>(k);
    while (got < sizeof k) {
      const auto n = ::getrandom(out + got, sizeof k - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // left partly zero: names are still tried exclusively
      got += static_cast<std::size_t>(n);
    }
    return std::pair{k[0], k[1]};
  }();
  const auto now = keys;
  ++keys.first;
  return now;
}

IoError errno_error(int code) { return IoError{code, std::strerror(code)}; }

// The last component when it is an ordinary name, else empty.
std::string_view ordinary_name(std::string_view path) {
  if (!path.empty() && path.back() == '/') return {};
  const auto slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return {};
  return last;
}

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values past
// U+10FFFF.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    unsigned low = 0x80, high = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return false;
    }
    i += extra + 1;
  }
  return true;
}

// The longest prefix of whole characters of at most max_base_bytes bytes.
std::string base_name(std::string_view target) {
  std::string_view name = ordinary_name(target);
  if (name.empty() || !valid_utf8(name)) return "save";
  if (name.size() <= max_base_bytes) return std::string(name);
  std::size_t cut = max_base_bytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

// The file-creation mask, read without changing it (umask(2) would race other threads).
mode_t current_umask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  mode_t mask = 022;
  if (!status) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<mode_t>(value);
      break;
    }
  }
  std::fclose(status);
  return mask;
}

// The permission bits the new file takes: those of the regular file it replaces, else 0666
// minus the umask.
mode_t wanted_mode(const std::string& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 0777;
  return 0666 & ~current_umask();
}

ssize_t write_some(int fd, const void* data, std::size_t size) {
  if (seams.write) return seams.write(fd, data, size);
  return ::write(fd, data, size);
}

// Writes the pieces one after another. Every few megabytes the device is asked to start on the
// bytes written so far, so that the flush at the end waits only for the last of them instead of
// the whole file: the flush alone still decides that the file is on disk.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}

  std::expected<void, IoError> write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t room = writeback_step - (offset_ - started_);
      const auto n = write_some(fd_, bytes.data() + done, std::min(bytes.size() - done, room));
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(errno_error(errno));
      }
      if (n == 0) return std::unexpected(IoError{EIO, "failed to write whole buffer"});
      done += static_cast<std::size_t>(n);
      offset_ += static_cast<std::size_t>(n);
      if (offset_ - started_ == writeback_step) start_writeback();
    }
    return {};
  }

 private:
  static constexpr std::size_t writeback_step = std::size_t{8} << 20;

  // Only a hint: a file system that cannot take it is flushed whole by fsync as before.
  void start_writeback() {
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(offset_ - started_),
                      SYNC_FILE_RANGE_WRITE);
    started_ = offset_;
  }

  int fd_;
  std::size_t offset_ = 0;
  std::size_t started_ = 0;
};

// Flushes the folder so that the rename is on the device. File systems that cannot flush a
// folder say EINVAL or ENOTSUP; that is no failure of the write.
std::expected<void, IoError> sync_folder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::unexpected(errno_error(errno));
  int rc = 0;
  while ((rc = ::fsync(dir)) != 0 && errno == EINTR) {
  }
  const int err = errno;
  ::close(dir);
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return std::unexpected(errno_error(err));
  return {};
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::uint64_t m) {
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL,
                v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
  v3 ^= m;
  sip_round(v0, v1, v2, v3);
  v0 ^= m;
  const std::uint64_t b = std::uint64_t{8} << 56;  // the length, no tail bytes
  v3 ^= b;
  sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

void set_write_seams(WriteSeams next) { seams = std::move(next); }

std::expected<void, IoError> write_atomically(std::string_view target_text,
                                              std::span<const std::uint8_t> bytes,
                                              Permissions permissions) {
  return write_atomically(target_text, std::span(&bytes, 1), permissions);
}

namespace {

// A flushed temporary sibling of the target holding the pieces, with its permission bits set.
struct Temporary {
  std::string path;
  std::string folder;
};
std::expected<Temporary, IoError> write_temporary(
    const std::string& target, std::span<const std::span<const std::uint8_t>> pieces, mode_t mode) {
  const auto [k0, k1] = next_keys();
  const auto slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  if (folder.empty()) folder = "/";
  const std::string base = base_name(target);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < attempts && fd < 0; ++attempt) {
    temp = fmt::format("{}/.{}.folvex-{:016x}.tmp", folder, base,
                       siphash13(k0, k1, static_cast<std::uint64_t>(attempt)));
    // Owner-only until the bits are settled: the bytes may be a private document.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) break;
    const int err = errno;
    struct stat seen {};
    if (err == EEXIST || (err == EACCES && ::lstat(temp.c_str(), &seen) == 0)) continue;
    return std::unexpected(errno_error(err));
  }
  if (fd < 0) return std::unexpected(IoError{EEXIST, "every temporary file name tried is taken"});

  const auto fail = [&](IoError error) -> std::expected<Temporary, IoError> {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(std::move(error));
  };
  Output output(fd);
  for (const auto piece : pieces)
    if (auto written = output.write(piece); !written) return fail(written.error());
  if (::fchmod(fd, mode) != 0) return fail(errno_error(errno));
  int rc = 0;
  while ((rc = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  if (rc != 0) return fail(errno_error(errno));
  ::close(fd);
  return Temporary{std::move(temp), std::move(folder)};
}

// Moves the temporary file to the target unless an entry of that name exists (EEXIST). Where
// the file system refuses the exclusive rename, a hard link claims the name just as strictly.
int claim(const std::string& temp, const std::string& target) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::link(temp.c_str(), target.c_str()) != 0) return errno;
  ::unlink(temp.c_str());
  return 0;
}

}  // namespace

std::expected<void, IoError> write_atomically(
    std::string_view target_text, std::span<const std::span<const std::uint8_t>> pieces,
    Permissions permissions) {
  const std::string target(target_text);
  const mode_t mode = permissions == Permissions::OwnerOnly ? 0600 : wanted_mode(target);
  auto temp = write_temporary(target, pieces, mode);
  if (!temp) return std::unexpected(std::move(temp.error()));
  if (::rename(temp->path.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp->path.c_str());
    return std::unexpected(errno_error(err));
  }
  return sync_folder(temp->folder);
}

std::string numbered_name(std::string_view name, std::uint32_t n) {
  if (n < 2) return std::string(name);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..")
    return fmt::format("{} ({})", name, n);
  return fmt::format("{} ({}).{}", name.substr(0, dot), n, name.substr(dot + 1));
}

std::expected<std::string, IoError> write_new_file(
    std::string_view folder, std::string_view name,
    std::span<const std::span<const std::uint8_t>> pieces) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
    return std::unexpected(IoError{EINVAL, "invalid input parameter"});
  std::string dir(folder);
  if (dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  auto temp = write_temporary(dir + std::string(name), pieces, 0666 & ~current_umask());
  if (!temp) return std::unexpected(std::move(temp.error()));
  for (std::uint32_t n = 1; n <= max_numbered_name; ++n) {
    const std::string target = dir + numbered_name(name, n);
    if (seams.before_claim) seams.before_claim(target);
    const int err = claim(temp->path, target);
    if (err == EEXIST) continue;
    if (err != 0) {
      ::unlink(temp->path.c_str());
      return std::unexpected(errno_error(err));
    }
    if (auto synced = sync_folder(temp->folder); !synced) return std::unexpected(synced.error());
    return target;
  }
  ::unlink(temp->path.c_str());
  return std::unexpected(IoError{EEXIST, "entity already exists"});
}

}  // namespace folvex_platform::files
