#pragma once
// The settings folder, the one-time move of the earlier product's folder, and the log file.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "folvex/app/logging.h"

namespace folvex {

// $XDG_DATA_HOME/Folvex when that is an absolute path, else $HOME/.local/share/Folvex; none
// without a home folder.
std::optional<std::filesystem::path> user_settings_folder(const char *xdg_data_home,
                                                          const char *home);

// Moves "Tamberlyne" beside `folder` to `folder` when it is a folder and `folder` does not
// exist; logs the outcome. Answers whether a move happened.
bool move_earlier_folder(const std::filesystem::path &folder);

// Creates logs/ in the settings folder (owner-only), rotates folvex.log → folvex.1.log →
// folvex.2.log, creates folvex.log (0600) and hands it to the logger's sink.
std::expected<std::filesystem::path, std::string> open_log_file(logging::AppLogger &logger,
                                                                const std::filesystem::path &folder);

// Creates `folder` with its missing parents; the folder itself (and only it) owner-only.
std::expected<void, std::string> make_private_folder(const std::filesystem::path &folder);

} // namespace folvex
