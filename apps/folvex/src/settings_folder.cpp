/*
 * Chooses the settings folder, brings an older folder over to its place and opens the log inside
 * it. The caller passes in the environment strings, and the other functions work on the folder
 * chosen from them. The move has to come before the log is opened, because opening creates the
 * folder and an existing folder stops the move.
 */
#include "folvex/app/settings_folder.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace folvex {
namespace {
constexpr std::string_view settings_log_target = "folvex";
} // namespace

std::optional<std::filesystem::path> user_settings_folder(const char *xdg_data_home,
                                                          const char *home) {
  // A relative value is passed over: "data" with home "/home/u" gives /home/u/.local/share/Folvex.
  if (xdg_data_home && xdg_data_home[0] == '/')
    return std::filesystem::path(xdg_data_home) / "Folvex";
  if (!home || !home[0])
    return std::nullopt;
  return std::filesystem::path(home) / ".local" / "share" / "Folvex";
}

bool move_earlier_folder(const std::filesystem::path &folder) {
  std::filesystem::path old = folder.parent_path() / "Tamberlyne";
  std::error_code ec;
  if (!std::filesystem::is_directory(old, ec))
    return false;
  struct stat st;
  // Goes on only when nothing has the new name. lstat does not follow links, so even a dangling
  // link counts as taken.
  if (::lstat(folder.c_str(), &st) == 0 || errno != ENOENT)
    return false;
  std::filesystem::create_directories(folder.parent_path(), ec);
  // rename sets `ec` anew, so a parent that could not be made shows up here as the rename's
  // failure.
  std::filesystem::rename(old, folder, ec);
  if (ec) {
    logging::warn(settings_log_target, fmt::format("moving {} to {}: {}", old.string(), folder.string(),
                                      ec.message()));
    return false;
  }
  logging::info(settings_log_target, fmt::format("moved {} to {}", old.string(), folder.string()));
  return true;
}

std::expected<void, std::string> make_private_folder(const std::filesystem::path &folder) {
  std::error_code ec;
  if (folder.has_parent_path())
    std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec)
    return std::unexpected(ec.message());
  // EEXIST is not yet a failure: the name may belong to a folder, which is kept, or to a file,
  // which the check below reports.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(std::string(std::strerror(errno)));
  if (!std::filesystem::is_directory(folder, ec))
    return std::unexpected(std::string("not a folder"));
  return {};
}

std::expected<std::filesystem::path, std::string> open_log_file(logging::AppLogger &logger,
                                                                const std::filesystem::path &folder) {
  std::filesystem::path logs = folder / "logs";
  auto fail = [&](std::string_view error) {
    return std::unexpected(fmt::format("{}: {}", logs.string(), error));
  };
  if (auto made = make_private_folder(folder); !made)
    return fail(made.error());
  if (auto made = make_private_folder(logs); !made)
    return fail(made.error());
  std::filesystem::path current = logs / "folvex.log";
  std::filesystem::path first = logs / "folvex.1.log";
  // The older log moves first. In the other order the current log would overwrite folvex.1.log and
  // then move on to folvex.2.log.
  std::filesystem::path second = logs / "folvex.2.log";
  for (auto [from, to] : {std::pair{&first, &second}, std::pair{&current, &first}})
    if (::rename(from->c_str(), to->c_str()) != 0 && errno != ENOENT)
      return fail(std::strerror(errno));
  // The log names documents and folders: only the user may read it.
  int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return fail(std::strerror(errno));
  std::FILE *file = ::fdopen(fd, "w");
  if (!file) {
    ::close(fd);
    return fail(std::strerror(errno));
  }
  // The sink gets the file before the version line is logged, so that line lands in it.
  logger.with_sink([&](logging::Sink &sink) { sink.set_file(file); });
  logger.log(logging::Level::Info, settings_log_target,
             fmt::format("Folvex 0.6.0, log file {}", current.string()));
  return current;
}

} // namespace folvex
