// Reading chosen data files without blocking on special files, and writing results atomically.
#include "data_files.h"

#include "folvex/ui/editing/editing.h"

namespace folvex_ui::data_dialogs {

std::optional<folvex_cos::bytes::SharedBuffer> read_chosen(FolvexApp& app,
                                                           const std::filesystem::path& path,
                                                           std::string_view name) {
  // A FIFO or a device would hang or exhaust the window: only regular files within the limit.
  auto bytes = read_regular_file(path, max_open_file_bytes, true);
  if (!bytes) {
    app.notify_fmt("Couldn't read {name}: {e}", {{"name", name}, {"e", bytes.error()}});
    return std::nullopt;
  }
  return *bytes;
}

bool write_result(FolvexApp& app, const std::string& path, std::span<const std::uint8_t> bytes) {
  if (auto written = editing::write_atomically(path, bytes); !written) {
    app.notify_fmt("Couldn't write {name}: {e}", {{"name", path}, {"e", written.error().text}});
    return false;
  }
  return true;
}

}  // namespace folvex_ui::data_dialogs
