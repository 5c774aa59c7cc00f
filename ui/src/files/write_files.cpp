// Writing a batch of result files into a chosen folder, each name kept inside that folder.
#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "folvex/ui/editing/editing.h"
#include "folvex/ui/files/names.h"

namespace folvex_ui {

void FolvexApp::write_files(files::NamedFiles batch, std::string title) {
  auto request = pickers::request_for(pickers::Use::WriteResultFiles);
  request.title = std::move(title);
  ask(std::move(request), std::nullopt,
      ask_one([batch = std::move(batch)](FolvexApp& app, std::filesystem::path folder) {
        app.write_files_then(batch, folder, nullptr);
      }));
}

bool FolvexApp::write_files_then(const files::NamedFiles& batch, const std::filesystem::path& folder,
                                 std::function<void(FolvexApp&)> then) {
  for (const auto& file : batch) {
    // The names come from document data: each must stay one file inside the chosen folder.
    const auto name = files::single_file_name(file.name);
    if (!name) {
      notify_fmt("Couldn't write {name}: {e}", {{"name", file.name}, {"e", "not a file name"}});
      return false;
    }
    const std::span<const std::uint8_t> bytes =
        file.bytes ? std::span<const std::uint8_t>(*file.bytes) : std::span<const std::uint8_t>();
    if (auto written = editing::write_atomically((folder / *name).native(), bytes); !written) {
      notify_fmt("Couldn't write {name}: {e}", {{"name", *name}, {"e", written.error().message()}});
      return false;
    }
  }
  const std::string dir = pickers::display_text(folder);
  if (batch.size() == 1) {
    notify_fmt("Wrote 1 file to {dir}", {{"dir", dir}});
  } else {
    notify_fmt("Wrote {n} files to {dir}", {{"n", fmt::format("{}", batch.size())}, {"dir", dir}});
  }
  if (then) then(*this);
  return true;
}

}  // namespace folvex_ui
