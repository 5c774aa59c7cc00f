// Preparing the Replace Pages dialog, rotating the pages the Rotate Pages dialog chose, and the
// comment summary.
#include <algorithm>

#include <filesystem>

#include <fmt/format.h>

#include "folvex/engine/session.h"
#include "folvex/engine/sources.h"
#include "folvex/ui/app.h"
#include "folvex/ui/app/page_changes.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/files/names.h"

namespace folvex_ui {

void FolvexApp::replace_pages_dialog() {
  if (!active()) return notify_tr("Open a document first");
  pick_files(pickers::Purpose::ReplacePages, false);
}

void FolvexApp::start_replace(std::string name, folvex_cos::bytes::SharedBuffer bytes) {
  const canvas::DocView* view = active();
  if (!view) return;
  // Counting the pages also tests whether the file can be used: on failure no draft is stored and
  // no dialog opens.
  const auto count = folvex_engine::Session::page_count_of(name, bytes);
  if (!count) {
    return notify_fmt("Couldn't use {name}: {e}", {{"name", name}, {"e", count.error().message()}});
  }
  const auto* record = session.find(view->doc);
  const std::vector<std::size_t> pages = view->command_pages();
  files::ReplaceDraft draft;
  // Keeps the change counter as it stands now, so that the draft can be told apart from a document
  // edited since. Without a record there is no number to compare.
  draft.guard = record ? std::optional<std::uint64_t>(record->changes) : std::nullopt;
  draft.doc = view->doc;
  draft.source_name = std::move(name);
  draft.source_bytes = std::move(bytes);
  draft.source_pages = *count;
  // Pages in play are zero-based and the dialog counts from 1: indices 4 to 6 become 5 and 7.
  // `command_pages` must give at least one page here, as its front and back are read without a
  // test.
  draft.first_target = pages.front() + 1;
  draft.last_target = pages.back() + 1;
  draft.first_source = 1;
  // The draft is stored before the dialog is named, so the dialog never opens on the draft of an
  // earlier file.
  replace_draft = std::move(draft);
  dialog = Dialog::plain(Dialog::Kind::ReplacePages);
}

void FolvexApp::rotate_with_draft() {
  const canvas::DocView* view = active();
  const auto* record = view ? session.find(view->doc) : nullptr;
  if (!record) return;
  const auto& choice = drafts.rotate_pages;
  const std::size_t count = record->info.pages.size();
  std::vector<std::size_t> candidates;
  using Which = RotatePagesDraft::Which;
  switch (choice.which) {
    case Which::All:
      for (std::size_t p = 0; p < count; ++p) candidates.push_back(p);
      break;
    case Which::InPlay:
      candidates = view->command_pages();
      break;
    case Which::Range: {
      // `from` and `to` count from 1 and both are included, while the loop runs over zero-based
      // indices up to but not including `end`. From 3 to 5 gives 2, 3 and 4. A `from` of 0 is read
      // as 1, which keeps the subtraction from wrapping, and `to` is cut to the page count. A
      // range that runs backwards gives no pages and ends in the notice below.
      const std::size_t first = std::max<std::size_t>(choice.from, 1) - 1;
      const std::size_t end = std::min(choice.to, count);
      for (std::size_t p = first; p < end; ++p) candidates.push_back(p);
      break;
    }
  }
  // The candidates are narrowed by parity and orientation for all three choices alike. The cast
  // needs the dialog's parity values to agree with those of `PageParity`.
  const auto pages = folvex_engine::filter_pages(
      record->info.pages, candidates, static_cast<folvex_engine::PageParity>(choice.parity),
      choice.orientation);
  if (pages.empty()) return notify_tr("No pages match those choices");
  // The toast appears only when the edit was applied.
  if (apply_edit(folvex_engine::edits::RotatePages{
          folvex_engine::PageList(pages.begin(), pages.end()), choice.angle}))
    toast = Toast{page_change_text(PageChange::Rotated, pages), 0};
}

void FolvexApp::summarize_comments() {
  const canvas::DocView* view = active();
  const auto* record = view ? session.find(view->doc) : nullptr;
  if (!record) return;
  // Only the last extension is dropped, so "report.pdf" gives "Summary of comments on report.pdf"
  // and not a doubled ending.
  const std::string stem = std::filesystem::path(record->name).stem().string();
  auto bytes = session.summarize_comments(view->doc, summary_sort);
  if (!bytes) {
    notify_fmt("Couldn't summarize comments: {e}", {{"e", bytes.error().message()}});
    return;
  }
  open_created(fmt::format("Summary of comments on {}.pdf", stem), std::move(*bytes),
               "Created a comment summary");
}

}  // namespace folvex_ui
