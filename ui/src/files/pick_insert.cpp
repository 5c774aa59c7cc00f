// Asking for files by purpose, inserting chosen files' pages, and opening a created PDF.
#include <algorithm>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace {

using pickers::Purpose;
using pickers::Use;

// The dialog row whose filters a purpose offers.
Use dialog_of(Purpose purpose) {
  switch (purpose) {
    case Purpose::Open: return Use::Open;
    case Purpose::Combine:
    case Purpose::CreatePdf: return Use::CombineAddFiles;
    case Purpose::InsertPages: return Use::InsertPages;
    case Purpose::ReplacePages: return Use::ReplacePages;
    case Purpose::OcrFiles: return Use::OcrFiles;
    case Purpose::WordList: return Use::WordList;
  }
  return Use::Open;
}

}  // namespace

bool FolvexApp::pick_files(Purpose purpose, bool several) {
  return pick(purpose, pickers::request_for(dialog_of(purpose)), several);
}

void FolvexApp::insert_from_file_at() {
  canvas::DocView* view = active();
  if (!view) return notify_tr("Open a document first");
  view->insert_at.reset();
  pick_files(Purpose::InsertPages, true);
}

void FolvexApp::insert_files(files::NamedFiles files) {
  canvas::DocView* view = active();
  if (!view) return;
  const auto wanted = std::exchange(view->insert_at, std::nullopt);
  // After the last page in play (the selection in sight, else the current page).
  std::size_t place = view->command_pages().back() + 1;
  if (wanted) place = *wanted;
  const auto* record = session.find(view->doc);
  const std::size_t count = record ? record->info.pages.size() : view->page_count;
  const std::size_t start = std::min(place, count);
  std::size_t position = start;
  for (const auto& file : files) {
    auto pdf = folvex_engine::Session::convert_to_pdf(file.name, file.bytes);
    if (!pdf) {
      notify_error(pdf.error().message());
      continue;
    }
    const auto pages = folvex_engine::Session::page_count_of(file.name, pdf->bytes);
    if (!pages) {
      notify_error(pages.error().message());
      continue;
    }
    folvex_engine::edits::InsertPagesFrom insert{file.name, std::nullopt, pdf->bytes, position};
    if (apply_edit(std::move(insert))) {
      position = *pages > SIZE_MAX - position ? SIZE_MAX : position + *pages;
    }
  }
  canvas::DocView* now = active();
  if (position == start || !now) return;
  std::vector<std::size_t> inserted;
  for (std::size_t p = start; p < position; ++p) inserted.push_back(p);
  now->select_and_show(std::move(inserted));
}

std::expected<void, std::string> FolvexApp::open_created_bytes(
    std::string name, std::expected<folvex_cos::bytes::SharedBuffer, std::string> input) {
  if (!input) return std::unexpected(std::move(input.error()));
  auto id = session.open(name, std::nullopt, std::move(*input), std::nullopt);
  if (!id) return std::unexpected(id.error().message());
  auto* record = session.find(*id);
  if (!record) return std::unexpected(std::string("the new document could not be opened"));
  // Unsaved from the start: closing asks to save, and crash recovery keeps a copy.
  record->unsaved = true;
  ++record->changes;
  views.push_back(canvas::DocView::make(*id, record->info, view_defaults));
  active_view = views.size() - 1;
  return {};
}

bool FolvexApp::open_created(std::string name, folvex_cos::bytes::SharedBuffer bytes,
                             std::string_view message) {
  if (auto opened = open_created_bytes(std::move(name), std::move(bytes)); !opened) {
    notify_fmt("Couldn't open the result: {e}", {{"e", opened.error()}});
    return false;
  }
  notify_tr(message);
  return true;
}

}  // namespace folvex_ui
