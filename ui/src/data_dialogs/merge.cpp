// Merging form-data files into one spreadsheet: the files are chosen and read, merged, and the
// spreadsheet is saved where the user says.
#include <string>
#include <vector>

#include "folvex/ui/pickers/pickers.h"
#include "data_files.h"

namespace folvex_ui {

void FolvexApp::merge_data_dialog() {
  ask(pickers::request_for(pickers::Use::MergeDataFiles), std::nullopt,
      [](FolvexApp& app, pickers::Paths paths) {
        if (paths.empty()) return;
        std::vector<folvex_engine::DataFile> files;
        for (const auto& path : paths) {
          // The first file that can't be read stops the merge: nothing is merged.
          const auto name = pickers::display_text(path.filename());
          auto bytes = data_dialogs::read_chosen(app, path, name);
          if (!bytes) return;
          files.push_back({name, std::move(*bytes)});
        }
        app.merge_data_files(std::move(files));
      });
}

void FolvexApp::merge_data_files(std::vector<folvex_engine::DataFile> files) {
  auto sheet = folvex_engine::merge_data_files(files);
  if (!sheet) {
    notify_error(sheet.error());
    return;
  }
  const std::size_t count = files.size();
  ask(pickers::request_for(pickers::Use::SaveSpreadsheet), std::nullopt,
      ask_one_text([sheet = std::move(*sheet), count](FolvexApp& app, std::string path) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(sheet.data());
        if (!data_dialogs::write_result(app, path, {data, sheet.size()})) return;
        if (count == 1) {
          app.notify_fmt("Merged 1 file into {path}", {{"path", path}});
        } else {
          const std::string n = std::to_string(count);
          app.notify_fmt("Merged {n} files into {path}", {{"n", n}, {"path", path}});
        }
      }));
}

}  // namespace folvex_ui
