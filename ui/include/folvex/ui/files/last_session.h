#pragma once
// The documents to reopen at the next start.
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


}  // namespace folvex_ui
