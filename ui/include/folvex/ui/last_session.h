#pragma once
// The documents to reopen at the next start, and the folders pinned on the Home page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/platform/json.h"

namespace folvex_ui {

namespace last_session {

constexpr std::size_t max_files = 64;  // tabs remembered for the next start

struct LastSession {
  std::vector<std::pair<std::string, std::uint64_t>> files;  // absolute path, page shown
  std::optional<std::string> active;                        // the active document's path

  // Reads {"files": [{"path", "page"}...], "active"}; elements without a non-empty "path"
  // string are skipped, a "page" that is not an unsigned integer reads as 0.
  static LastSession from_json(const folvex_platform::json::Value& value);
  folvex_platform::json::Value to_json() const;
  bool operator==(const LastSession&) const = default;
};

// The path made absolute against the working folder; unchanged when that cannot be done.
std::string absolute(std::string_view path);

}  // namespace last_session

namespace folders_ui {

constexpr std::size_t max_pinned = 8;
constexpr std::size_t max_folder_chars = 4096;

// Trimmed, trailing separators removed (unless after ":"), accepted when it starts with "/";
// empty, overlong and NUL-holding text is refused. The file system is not consulted.
std::optional<std::string> clean(std::string_view text);

struct PinnedFolders {
  std::vector<std::string> folders;  // at most max_pinned
  std::uint64_t scan_generation = 0;  // raised when the listings must be scanned again
};

}  // namespace folders_ui

}  // namespace folvex_ui
