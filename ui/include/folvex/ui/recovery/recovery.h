#pragma once
// Crash recovery's folder: a copy "{key}.pdf" of each unsaved document with its description
// "{key}.json", and one lock file per running instance ("{pid}.lock") so that an instance never
// offers, tidies or removes the live copies of another.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/editing/editing.h"

namespace folvex_ui::recovery {

// Descriptions larger than this are unreadable.
constexpr std::size_t max_description_bytes = 65536;

// "{seconds}-{pid}-{document}", all decimal.
std::string make_key(std::uint64_t seconds, std::uint64_t pid, std::uint64_t document);
// Whether the text has the form of a key: digits, "-", digits, "-", digits.
bool is_key(std::string_view text);

// The description as stored: a JSON object with two-space indentation, fields in the order
// key, name, path, saved_at, encrypted, no newline at the end.
std::string write_meta(const RecoveryMeta& meta);
// Any field order, other fields ignored, a missing "path" is null; none when "key", "name",
// "saved_at" or "encrypted" is missing, has the wrong type, or a field repeats.
std::optional<RecoveryMeta> read_meta(std::string_view text);

// "Recovery" in the portable data folder, else in $XDG_DATA_HOME/Folvex (when absolute) or
// ~/.local/share/Folvex; none when HOME is unset or empty.
std::optional<std::filesystem::path> folder_for(
    const std::optional<std::filesystem::path>& portable_data, const char* xdg_data_home,
    const char* home);

class RecoveryStore {
 public:
  explicit RecoveryStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  RecoveryStore(RecoveryStore&& other) noexcept;
  RecoveryStore& operator=(RecoveryStore&& other) noexcept;
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;
  ~RecoveryStore();

  // The folder for this process (portable mode, the environment).
  static std::optional<std::filesystem::path> default_dir();

  const std::filesystem::path& folder() const { return folder_; }

  // Creates the folder (0700) and takes this process's lock, held until the store goes.
  std::expected<void, std::string> hold_lock();

  // The copies in the folder, newest first (equal times in folder order). Broken descriptions,
  // descriptions whose copy is missing and copies without a description are deleted; copies
  // of an instance that is still running are neither listed nor touched.
  std::vector<RecoveryMeta> list() const;
  std::expected<folvex_cos::bytes::SharedBuffer, std::string> read(std::string_view key) const;
  // Writes "{key}.pdf", then "{key}.json"; the first error ends it.
  std::expected<void, editing::IoError> write(const RecoveryMeta& meta,
                                              std::span<const std::uint8_t> bytes) const;
  // Deletes "{key}.json", then "{key}.pdf"; errors are ignored. Only well-formed keys.
  void remove(std::string_view key) const;

 private:
  bool held_by_another(std::string_view key) const;
  std::filesystem::path folder_;
  int lock_fd_ = -1;
  std::filesystem::path lock_path_;
};

}  // namespace folvex_ui::recovery
