#pragma once
// Bringing inputs into the Combine tab: assessing one input, the unreadable-input record and the
// walk that lists a folder's combinable files. All of it is free of the application state, so
// the staging workers run it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/ui/combine/combine_tab.h"

namespace folvex_ui::combine_ui {

// Why an input could not be assessed: the given password is wrong (no text), or the text.
struct AssessError {
  std::optional<std::string> text;
  bool wrong_password() const { return !text.has_value(); }
};

// Opens and inspects PDF bytes with the password: access, problem, page sizes, warnings.
std::expected<Assessed, AssessError> assess(const folvex_cos::bytes::SharedBuffer& bytes,
                                            const std::optional<std::string>& password);
// The assessment of an input that cannot be read: "Can't be read: {why}", no pages, Open.
Assessed unreadable(std::string_view why);

// A folder walk takes at most this many files, the first in natural order of their paths.
constexpr std::size_t max_folder_files = 1000;
// It reads at most this many directory entries in all: a huge tree is not listed to its end.
constexpr std::size_t max_folder_entries = 100'000;
// Subfolders are listed down to this depth below the chosen folder.
constexpr std::size_t max_folder_depth = 16;

struct FolderFiles {
  std::vector<std::filesystem::path> paths;  // natural order of the whole path
  bool cut_short = false;                    // more than max_folder_files were found
};

// The combinable regular files of a folder (and its subfolders): hidden folders, links to
// folders and anything but regular files are left out; each folder is listed once.
FolderFiles combinable_in(const std::filesystem::path& folder, bool subfolders);

// The staged bytes may take at most this share of the physical memory.
std::uint64_t staging_memory_limit();

}  // namespace folvex_ui::combine_ui
