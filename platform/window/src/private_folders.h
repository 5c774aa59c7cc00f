#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace folvex_platform::window {

// Creates `folder` and its missing parents with mode 0700.
std::expected<void, std::string> make_private_folders(const std::filesystem::path &folder);

} // namespace folvex_platform::window
