// Keeping an unreadable settings text aside before the next save overwrites it with defaults.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "folvex/ui/base/log.h"

namespace folvex_ui {

// Parses the text only to learn whether it can be read: nullopt means nothing was kept, and text
// that parses to something other than an object counts as readable. Otherwise the warning comes
// back whether or not the copy succeeded.
std::optional<std::string> keep_unreadable_settings(const std::filesystem::path& store_dir,
                                                    std::string_view text) {
  auto parsed = folvex_platform::json::parse(text, max_settings_depth);
  if (parsed) return std::nullopt;
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  std::string warning;
  // The text may hold private paths and names: only the owner may read the copy. An existing
  // copy of the same second is never overwritten.
  std::filesystem::path target;
  int fd = -1;
  // The first name has no number, later ones end in -1 to -99. Only a name already taken leads to
  // another try; any other error ends the loop at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    target = store_dir / (attempt == 0 ? fmt::format("settings-unreadable-{}.json", stamp)
                                       : fmt::format("settings-unreadable-{}-{}.json", stamp, attempt));
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    warning = fmt::format("the settings could not be read ({}) and could not be kept aside: {}",
                          parsed.error().message(), std::strerror(errno));
  } else {
    std::size_t done = 0;
    bool ok = true;
    // One write may take fewer bytes than asked for, so the next starts after those taken. An
    // interrupted call is repeated from the same place.
    while (done < text.size()) {
      const auto n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    // The call stands left of && so that the sync and the close both run even after a failed
    // write; the other way round, the descriptor would stay open.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    warning = ok ? fmt::format("the settings could not be read ({}); they were kept as {}",
                               parsed.error().message(), target.string())
                 : fmt::format("the settings could not be read ({}) and keeping them as {} failed",
                               parsed.error().message(), target.string());
  }
  log::warn("folvex_ui::settings", warning);
  return warning;
}

}  // namespace folvex_ui
