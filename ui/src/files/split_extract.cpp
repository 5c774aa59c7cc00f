// Splitting the active document into files and extracting its pages into a tab or files.
#include <fmt/format.h>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/files/names.h"

namespace folvex_ui {

namespace {

using folvex_organize::import::SplitRule;

constexpr std::string_view not_deleted =
    "The pages were extracted but not deleted, because the document changed while you were "
    "choosing a folder.";

}  // namespace

void FolvexApp::split_active(const files::SplitMode& mode) {
  // Text still being typed into a form field is committed before the pages are read, so that the
  // files contain it. If that fails, nothing is split.
  if (!commit_form_typing()) return;
  const canvas::DocView* view = active();
  if (!view) return;
  const auto id = view->doc;
  const auto* record = session.find(id);
  const std::string base = record ? files::base_name(record->name) : std::string("document");
  using Kind = files::SplitMode::Kind;
  // Declared outside the switch because the names are made from the bookmarks after it. For the
  // other ways the list stays empty.
  std::vector<folvex_engine::BookmarkSplit> marks;
  std::expected<std::vector<folvex_engine::SplitPart>, folvex_engine::EditError> parts;
  switch (mode.kind) {
    case Kind::BySize: parts = session.split_by_size(id, mode.byte_limit); break;
    case Kind::AtBookmarks: {
      marks = session.bookmark_splits(id);
      std::vector<std::size_t> before;
      for (const auto& mark : marks) before.push_back(mark.page);
      parts = session.split(id, SplitRule::at(std::move(before)));
      break;
    }
    // Zero pages per file is raised to 1, as in the count the dialog shows.
    case Kind::EveryN: parts = session.split(id, SplitRule::every_n(std::max<std::size_t>(mode.every, 1))); break;
    case Kind::BeforePages: parts = session.split(id, SplitRule::at(mode.before)); break;
  }
  if (!parts) return notify_fmt("Couldn't split: {e}", {{"e", parts.error().message()}});
  const auto names = files::split_part_names(base, *parts, marks);
  files::NamedFiles batch;
  // Name and part are matched by index, so `split_part_names` has to give one name for each part,
  // in the same order.
  for (std::size_t i = 0; i < parts->size(); ++i) batch.push_back({names[i], (*parts)[i].bytes});
  write_files(std::move(batch), std::string(i18n::t("Choose a folder for the split files")));
}

void FolvexApp::open_extract_dialog() {
  if (pages_copy_refused()) return;
  const canvas::DocView* view = active();
  const auto* record = view ? session.find(view->doc) : nullptr;
  // The field starts with the document's own name, and `extract_selection` compares against that
  // same name to tell whether the user typed another.
  extract.name = record ? files::base_name(record->name) : std::string();
  dialog = Dialog::plain(Dialog::Kind::Extract);
}

void FolvexApp::extract_selection() {
  if (!commit_form_typing()) return;
  const canvas::DocView* view = active();
  if (!view) return;
  // The tab is noted now because opening the extracted pages puts a new tab in front.
  const std::size_t tab = *active_view;
  const auto id = view->doc;
  const std::vector<std::size_t> pages = view->command_pages();
  const auto* record = session.find(id);
  const std::string base = record ? files::base_name(record->name) : std::string();
  std::string stem = files::file_stem_from_user(extract.name);
  bool named = false;
  if (stem.empty()) {
    stem = base;
  } else {
    // Both sides go through the same clean-up. Otherwise a document name that the clean-up alters
    // would look like one the user had typed.
    named = stem != files::file_stem_from_user(base);
  }
  const folvex_engine::PageList page_list(pages.begin(), pages.end());

  if (!extract.separate) {
    auto bytes = session.extract(id, pages);
    if (!bytes) return notify_fmt("Couldn't extract pages: {e}", {{"e", bytes.error().message()}});
    const std::string message = pages.size() == 1
                                    ? std::string(i18n::t("Extracted 1 page"))
                                    : i18n::fmt(i18n::t("Extracted {n} pages"),
                                                {{"n", fmt::format("{}", pages.size())}});
    const std::string name = named ? fmt::format("{}.pdf", stem) : fmt::format("{} (extract).pdf", base);
    // When the new tab can't be opened the function ends here, so pages are never deleted without
    // their copy being open.
    if (!open_created(name, std::move(*bytes), message)) return;
    // The new document is in front by now, and the deletion must go to the old one. Its tab is
    // brought back first, after checking that the index still exists and still holds the same
    // document.
    if (extract.remove && tab < views.size() && views[tab].doc == id) {
      active_view = tab;
      apply_edit(folvex_engine::edits::DeletePages{page_list});
    }
    return;
  }

  files::NamedFiles batch;
  // All files are made in memory before the folder is asked for. If one page fails, the whole
  // batch is dropped and nothing has been written.
  for (const std::size_t page : pages) {
    const std::size_t one[] = {page};
    auto bytes = session.extract(id, one);
    if (!bytes) return notify_fmt("Couldn't extract pages: {e}", {{"e", bytes.error().message()}});
    // A typed name stands alone only for a single page, since several files would share it.
    // Otherwise the page number, counted from 1, sets them apart: index 4 of "report" becomes
    // "report (page 5).pdf".
    std::string name = named && pages.size() == 1 ? fmt::format("{}.pdf", stem)
                                                  : fmt::format("{} (page {}).pdf", stem, page + 1);
    batch.push_back({std::move(name), std::move(*bytes)});
  }
  const std::optional<std::uint64_t> counter =
      record ? std::optional<std::uint64_t>(record->changes) : std::nullopt;
  const bool remove = extract.remove;
  // Runs after the folder has been chosen, when the view and the record read above may no longer
  // exist. It therefore holds the document's id, the change counter and the page list by value,
  // and looks everything up again.
  auto then = [id, counter, page_list, remove](FolvexApp& app) {
    if (!remove) return;
    const auto* now = app.session.find(id);
    const canvas::DocView* shown = app.active();
    // The page list holds indices, which after another edit could point at different pages.
    // Deletion needs the document to be open, unchanged since the extraction and in front; if not,
    // the pages stay and the user is told.
    if (now && counter && now->changes == *counter && shown && shown->doc == id) {
      app.apply_edit(folvex_engine::edits::DeletePages{page_list});
      return;
    }
    app.notify_tr(not_deleted);
  };
  // No document is passed with the request: the batch already holds the extracted bytes, so the
  // files can be written whatever has happened to the document, and `then` makes its own check
  // before deleting.
  ask(pickers::request_for(pickers::Use::ExtractPages), std::nullopt,
      ask_one([batch = std::move(batch), then = std::move(then)](FolvexApp& app,
                                                                 std::filesystem::path folder) mutable {
        // `then` is moved out of the lambda, which is why it is mutable and good for one answer
        // only.
        app.write_files_then(batch, folder, std::move(then));
      }));
}

}  // namespace folvex_ui
