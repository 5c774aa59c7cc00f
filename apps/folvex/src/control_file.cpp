/*
 * Publishes the process id, port and token of the control channel as a JSON file that appears
 * under its final name only once it is complete. The text goes into a new temporary file in the
 * same folder, which is then renamed over the target. The temporary names come from a keyed hash,
 * and a name that is already taken leads to the next attempt.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "folvex/app/creator.h"
#include "folvex/crypt/siphash.h"
#include "text_io.h"

namespace folvex {
namespace {

std::optional<std::pair<std::uint64_t, std::uint64_t>> test_key;

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\')
      out += {'\\', c};
    else if (u < 0x20)
      out += fmt::format("\\u{:04x}", u);
    else
      out += c;
  }
  return out + "\"";
}

} // namespace

std::string control_file_text(std::int64_t pid, std::uint16_t port, std::string_view token) {
  return fmt::format("{{\"pid\":{},\"port\":{},\"token\":{}}}", pid, port, json_string(token));
}

// The same keys and attempt number give the same name; a new attempt changes only the 16 hex
// digits.
std::string control_temp_name(std::string_view file_name, std::uint64_t k0, std::uint64_t k1,
                              std::uint64_t attempt) {
  folvex_crypt::siphash::SipHasher hasher(k0, k1, 1, 3);
  hasher.write_u64(attempt);
  return fmt::format(".{}.{:016x}.tmp", file_name, hasher.finish());
}

void set_control_key_for_tests(std::uint64_t k0, std::uint64_t k1) { test_key = {k0, k1}; }

std::expected<void, std::string> write_control_file(const std::filesystem::path &path,
                                                    std::string_view text) {
  std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..")
    return std::unexpected(std::string("not a file name"));
  std::filesystem::path folder = path.parent_path();
  std::uint64_t k0, k1;
  if (test_key) {
    std::tie(k0, k1) = *test_key;
  } else {
    std::random_device random;
    k0 = (std::uint64_t(random()) << 32) | random();
    k1 = (std::uint64_t(random()) << 32) | random();
  }
  for (std::uint64_t attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path temp = folder / control_temp_name(name.string(), k0, k1, attempt);
    // O_EXCL refuses any existing entry, even a dangling symlink, and mode 0600 keeps the token
    // readable by the owner alone.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      struct stat st;
      if (errno == EEXIST || (errno == EACCES && ::lstat(temp.c_str(), &st) == 0))
        continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    bool written = text_io::write_all(fd, text);
    // Saved at once, because close and unlink below may overwrite errno.
    int error = errno;
    if (::close(fd) != 0 && written) {
      written = false;
      error = errno;
    }
    if (written && ::rename(temp.c_str(), path.c_str()) == 0)
      return {};
    if (written)
      error = errno;
    ::unlink(temp.c_str());
    return std::unexpected(std::string(std::strerror(error)));
  }
  return std::unexpected(std::string("no free name for the control file's temporary copy"));
}

std::string control_failure(std::string_view path, std::string_view error) {
  return fmt::format("--control {}: {}. Use a control file in a folder only you can write, such "
                     "as ~/.folvex-control.json",
                     path, error);
}

} // namespace folvex
