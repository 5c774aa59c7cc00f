#pragma once
// What the backends share inside the adapter.
#include <string>
#include <vector>

#include "folvex/platform/file_dialog.h"

namespace folvex_platform::file_dialog::detail {

// The answer's paths for the dialog's kind: single-choice kinds keep the first.
std::vector<std::filesystem::path> paths_for(Kind kind, std::vector<std::filesystem::path> paths);

// A backend that reports it is not there (program or service missing), so that the system
// backend tries the next one.
DialogError missing(std::string detail);

} // namespace folvex_platform::file_dialog::detail
