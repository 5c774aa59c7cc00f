#pragma once
// Portable mode: settings kept in a "FolvexData" folder beside the executable when a marker
// file lies there and the folder can be written.
#include <filesystem>
#include <optional>
#include <string>

namespace folvex_ui::portable {

// A marker was found but its data folder cannot be written.
struct Unwritable {
  std::filesystem::path marker;
  std::filesystem::path folder;
  std::string error;
  std::string message() const;  // the warning that resolving logs
};

struct State {
  std::optional<std::filesystem::path> data_folder;  // portable mode is on
  std::optional<Unwritable> unwritable;
};

// "portable.txt", else "Folvex.portable", in the folder, when it is a regular file (or a link
// to one).
std::optional<std::filesystem::path> find_marker(const std::filesystem::path& folder);

// Resolves portable mode for an executable in `exe_folder` (test seam of `current`); off with
// no folder or no marker, off with the reason when the data folder can't be written.
State resolve(const std::optional<std::filesystem::path>& exe_folder);

// The process-wide state, resolved once from the folder of /proc/self/exe.
const State& current();

}  // namespace folvex_ui::portable
