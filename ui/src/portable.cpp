/*
 * Decides whether the program keeps its data beside its executable: a marker file there asks for
 * it, and a real write test of the data folder confirms it. The answer is worked out on the first
 * call of current() and kept for the life of the process, so a marker added later has no effect
 * until a restart.
 */
#include "folvex/ui/portable.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "folvex/ui/log.h"

namespace folvex_ui::portable {
namespace {

constexpr const char* markers[] = {"portable.txt", "Folvex.portable"};

// Empty when the folder exists (or was made) and a test file can be written and removed.
std::string check_writable(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ec.message();
  std::filesystem::path probe = folder / ".write-test";
  // Creating a file tests the real outcome, including a read-only mount, which permission bits
  // alone would not show.
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  if (::unlink(probe.c_str()) != 0) return std::strerror(errno);
  return {};
}

}  // namespace

std::string Unwritable::message() const {
  return fmt::format("portable mode is off: {} was found but {} can't be written ({})",
                     marker.string(), folder.string(), error);
}

State resolve(const std::filesystem::path& exe_folder) {
  State state;
  // The first marker found settles the result, even when its folder can't be written.
  for (const char* name : markers) {
    std::filesystem::path marker = exe_folder / name;
    std::error_code ec;
    if (!std::filesystem::exists(marker, ec)) continue;
    std::filesystem::path folder = exe_folder / "FolvexData";
    std::string error = check_writable(folder);
    if (error.empty())
      state.data_folder = folder;
    else
      state.unwritable = Unwritable{marker, folder, error};
    return state;
  }
  return state;
}

const State& current() {
  static const State state = [] {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the executable's path the state stays empty, as if no marker existed.
    if (ec) return State{};
    State resolved = resolve(exe.parent_path());
    if (resolved.unwritable) log::warn("folvex_ui::portable", resolved.unwritable->message());
    return resolved;
  }();
  return state;
}

}  // namespace folvex_ui::portable
