#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace folvex_platform::window {

constexpr int max_temporary_names = 16; // names tried for the temporary sibling

// Creates `folder` and its missing parents with mode 0700.
std::expected<void, std::string> make_private_folders(const std::filesystem::path &folder);

// Replaces `target` with `bytes`: an exclusively created 0600 temporary sibling, written in full,
// synced, moved over the target with one rename, then the folder synced. On failure the old file
// stays and the temporary is removed. `fail_before_rename` is a test seam.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path &target,
                                                       std::string_view bytes,
                                                       bool fail_before_rename = false);

} // namespace folvex_platform::window
