// Choosing the source file of a watermark or background: the file dialog, stamped with the
// dialog generation, and reading the answer.
#include "folvex/ui/app.h"
#include "folvex/ui/marks_ui/marks.h"

namespace folvex_ui::marks_ui {

void take_source_file(MarksDraft& draft, const std::filesystem::path& path) {
  // A named pipe or a device would never end a plain read: regular files only, within the
  // limit for documents. A refusal counts as a failed read.
  auto bytes = read_document_file(path);
  if (!bytes) {
    draft.file.reset();
    return;
  }
  draft.file = SourceFile{pickers::chosen_file_name(path), std::move(*bytes)};
}

void choose_source_file(FolvexApp& app) {
  const std::uint64_t stamp = app.dialog_generation;
  app.ask(pickers::request_for(pickers::Use::MarkSource), std::nullopt,
          FolvexApp::ask_one([stamp](FolvexApp& app, std::filesystem::path path) {
            // The answer belongs to the opening of the dialog that asked.
            if (app.dialog_generation != stamp) return;
            take_source_file(app.drafts.marks, path);
          }));
}

}  // namespace folvex_ui::marks_ui
