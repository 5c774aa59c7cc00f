#pragma once
// What the form-data dialogs share: reading a chosen file within bounds, and writing a result
// with its report.
#include <filesystem>
#include <span>
#include <string>

#include "folvex/cos/bytes.h"
#include "folvex/ui/app.h"

namespace folvex_ui::data_dialogs {

// The chosen file's bytes (a regular file of at most max_open_file_bytes), or none after
// "Couldn't read {name}: {e}" with the given name.
std::optional<folvex_cos::bytes::SharedBuffer> read_chosen(FolvexApp& app,
                                                           const std::filesystem::path& path,
                                                           std::string_view name);

// Writes the bytes to the path; true, or false after "Couldn't write {name}: {e}" naming the path.
bool write_result(FolvexApp& app, const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace folvex_ui::data_dialogs
