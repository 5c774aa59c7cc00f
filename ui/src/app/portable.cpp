// Portable mode: decided once per process from a marker file beside the executable.
#include "folvex/ui/app/portable.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "folvex/ui/base/log.h"

namespace folvex_ui::portable {
namespace {

constexpr const char* markers[] = {"portable.txt", "Folvex.portable"};

// Empty when the folder exists (or was made, owner-only) and a probe file can be created in it.
// The probe has a name of its own and is created exclusively without following links, so a
// link planted in the folder cannot make it write elsewhere.
std::string check_writable(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return ec.message();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  std::uint64_t nonce = 0;
  if (::getrandom(&nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce)) nonce = 0;
  const std::filesystem::path probe =
      folder / fmt::format(".write-test-{}-{:016x}", ::getpid(), nonce);
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());  // a failed removal is no reason to leave portable mode off
  return {};
}

}  // namespace

std::string Unwritable::message() const {
  return fmt::format(
      "portable mode is off: {} was found, but {} can't be written ({}); settings are kept in "
      "the user folder instead",
      marker.string(), folder.string(), error);
}

std::optional<std::filesystem::path> find_marker(const std::filesystem::path& folder) {
  for (const char* name : markers) {
    std::filesystem::path marker = folder / name;
    struct stat info {};
    // Links to regular files count; folders and other kinds do not.
    if (::stat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return marker;
  }
  return std::nullopt;
}

State resolve(const std::optional<std::filesystem::path>& exe_folder) {
  State state;
  if (!exe_folder) return state;
  const auto marker = find_marker(*exe_folder);
  if (!marker) return state;
  std::filesystem::path folder = *exe_folder / "FolvexData";
  std::string error = check_writable(folder);
  if (error.empty())
    state.data_folder = folder;
  else
    state.unwritable = Unwritable{*marker, folder, error};
  return state;
}

const State& current() {
  static const State state = [] {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    State resolved = resolve(ec ? std::nullopt : std::optional(exe.parent_path()));
    if (resolved.data_folder)
      log::info("folvex_ui::portable",
                fmt::format("portable mode: settings are kept in {}", resolved.data_folder->string()));
    if (resolved.unwritable) log::warn("folvex_ui::portable", resolved.unwritable->message());
    return resolved;
  }();
  return state;
}

}  // namespace folvex_ui::portable
