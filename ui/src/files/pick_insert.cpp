// Asking for files by purpose, inserting chosen files' pages, and opening a created PDF.
#include <algorithm>

#include "folvex/engine/session.h"
#include "folvex/engine/sources.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace {

using pickers::Purpose;
using pickers::Use;

// The dialog row whose filters a purpose offers.
Use dialog_of(Purpose purpose) {
  // Without a default case, a compiler can warn when a new purpose has no row here. The return
  // after the switch covers a value outside the enumeration.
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
  // A place left from an earlier request must not steer this one. With it cleared, `insert_files`
  // puts the pages after the last page in play.
  view->insert_at.reset();
  pick_files(Purpose::InsertPages, true);
}

void FolvexApp::insert_files(files::NamedFiles files) {
  canvas::DocView* view = active();
  if (!view) return;
  // The place is taken and cleared in one step, so it serves a single insertion and the next one
  // starts from the selection again.
  const auto wanted = std::exchange(view->insert_at, std::nullopt);
  // After the last page in play (the selection in sight, else the current page).
  std::size_t place = view->command_pages().back() + 1;
  if (wanted) place = *wanted;
  const auto* record = session.find(view->doc);
  const std::size_t count = record ? record->info.pages.size() : view->page_count;
  HeldInsert held;
  // The position is the zero-based index the first new page will get. In a document of 12 pages a
  // place of 20 becomes 12, which appends.
  held.position = std::min(place, count);
  for (auto& file : files) {
    auto pdf = folvex_engine::Session::convert_to_pdf(file.name, file.bytes);
    if (!pdf) {
      // A file that can't be converted is named and passed over, and the others still go in.
      notify_error(pdf.error().message());
      continue;
    }
    held.files.push_back({std::move(file.name), pdf->bytes});
  }
  // `passwords[i]` belongs to `files[i]`. The list is sized after the loop because files that
  // failed to convert have no entry.
  held.passwords.resize(held.files.size());
  insert_held(std::move(held));
}

// Works in two passes: the first looks at every file before the second changes the document, so a
// refused file can't leave the earlier ones already inserted. When a password is needed, the whole
// batch moves into the owner prompt and nothing is inserted by this call.
void FolvexApp::insert_held(HeldInsert held) {
  canvas::DocView* view = active();
  if (!view) return;
  // Nothing goes in while a file's pages may not be taken: its permissions password is asked.
  for (std::size_t i = 0; i < held.files.size(); ++i) {
    const auto opened = folvex_engine::source_document(held.files[i].bytes, held.passwords[i]);
    // Only a ban on copying stops the batch here. A file that fails to open for another reason
    // goes on to the second pass.
    if (opened || opened.error().kind != folvex_engine::SourceProblem::Kind::CopyingNotAllowed)
      continue;
    held.asking = i;
    OwnerPrompt prompt;
    prompt.doc = view->doc;
    // The name has to be copied before the next line moves `held` away, and `held.asking` has to
    // be set before that too, so that the prompt knows which file its password is for. After the
    // move the loop can't go on, hence the return.
    prompt.name = held.files[i].name;
    prompt.insert = std::move(held);
    owner_prompt = std::move(prompt);
    notify_tr(copying_refused);
    return;
  }
  const std::size_t start = held.position;
  std::size_t position = start;
  for (std::size_t i = 0; i < held.files.size(); ++i) {
    const auto& file = held.files[i];
    const auto pages = folvex_engine::Session::page_count_of(file.name, file.bytes);
    if (!pages) {
      notify_error(pages.error().message());
      continue;
    }
    folvex_engine::edits::InsertPagesFrom insert{file.name, std::nullopt, file.bytes, position,
                                                 held.passwords[i]};
    if (apply_edit(std::move(insert))) {
      // The position moves on only when the edit went through, so the next file follows directly
      // on the last one inserted. From 3, files of 2 and 4 pages go in at 3 and 5 and leave it at
      // 9. The sum stops at SIZE_MAX instead of wrapping round.
      position = *pages > SIZE_MAX - position ? SIZE_MAX : position + *pages;
    }
  }
  canvas::DocView* now = active();
  // An unmoved position means that no page was added, and the selection is then left alone. The
  // view is asked for again after the edits, not reused from before them.
  if (position == start || !now) return;
  std::vector<std::size_t> inserted;
  for (std::size_t p = start; p < position; ++p) inserted.push_back(p);
  now->select_and_show(std::move(inserted));
}

std::expected<void, std::string> FolvexApp::open_created_bytes(
    std::string name, std::expected<folvex_cos::bytes::SharedBuffer, std::string> input) {
  // A failure from the step that made the bytes is passed on as it is, so callers can hand over a
  // result without testing it first.
  if (!input) return std::unexpected(std::move(input.error()));
  auto id = session.open(name, std::nullopt, std::move(*input), std::nullopt);
  if (!id) return std::unexpected(id.error().message());
  auto* record = session.find(*id);
  if (!record) return std::unexpected(std::string("the new document could not be opened"));
  // Unsaved from the start: closing asks to save, and crash recovery keeps a copy.
  record->unsaved = true;
  // The change counter moves along with the unsaved mark; other code compares it to tell whether a
  // document is still the one it looked at.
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
