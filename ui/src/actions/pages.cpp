// Pages and bookmarks.
#include <algorithm>

#include "folvex/ui/app/page_changes.h"
#include "folvex/ui/canvas/doc_view.h"
#include "actions.h"

namespace folvex_ui::actions {

namespace pages_actions {

using K = Dialog::Kind;
namespace ed = folvex_engine::edits;

void organize(FolvexApp& app, Call&) {
  if (auto* view = app.active()) view->organize = !view->organize;
}

// A page edit whose toast names the pages it changed: the command may act on a page the user
// does not look at (the organiser's last selection, say), and the toast is where that shows.
void page_edit(FolvexApp& app, const Call& call, folvex_engine::Edit change, PageChange kind) {
  if (call.pages.empty()) return;
  if (edit(app, std::move(change))) app.toast = Toast{page_change_text(kind, call.pages), 0};
}

void rotate(FolvexApp& app, Call& call) {
  const std::int64_t angle = call.id == "page.rotate_ccw" ? -90 : 90;
  page_edit(app, call, ed::RotatePages{page_list(call.pages), angle}, PageChange::Rotated);
}

void remove(FolvexApp& app, Call& call) {
  page_edit(app, call, ed::DeletePages{page_list(call.pages)}, PageChange::Deleted);
}
void duplicate(FolvexApp& app, Call& call) {
  page_edit(app, call, ed::DuplicatePages{page_list(call.pages)}, PageChange::Duplicated);
}

// One blank page after the last selected page, sized like that page's box (at least 1 point).
void insert_blank(FolvexApp& app, Call& call) {
  const auto* record = active_record(app);
  if (!record || call.pages.empty()) return;
  const std::size_t p = call.pages.back();
  if (p >= record->info.pages.size()) return;
  const auto& box = record->info.pages[p].bounds;
  const double width = std::max(static_cast<double>(box[2]) - box[0], 1.0);
  const double height = std::max(static_cast<double>(box[3]) - box[1], 1.0);
  edit(app, ed::InsertBlankPage{p + 1, width, height});
}

// The range ends at the last page and the pages are the selection when there is one; the
// angle and the filters stay as last chosen.
void rotate_dialog(FolvexApp& app, Call&) {
  auto& draft = app.drafts.rotate_pages;
  const auto* record = active_record(app);
  const auto* view = app.active();
  draft.page_count = record ? std::max<std::size_t>(record->info.pages.size(), 1) : 1;
  draft.has_selection = view && view->selection_in_sight();
  draft.to = draft.page_count;
  draft.which = draft.has_selection ? RotatePagesDraft::Which::InPlay : RotatePagesDraft::Which::All;
  app.dialog = Dialog::plain(K::RotatePages);
}

void crop(FolvexApp& app, Call&) {
  set_tool(app, PageTool::plain(PageTool::Kind::Crop));
  app.notify_tr("Drag a rectangle on a page to crop it; double-click a page for Set Page Boxes");
}

void boxes(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::PageBoxes); }

void split(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::Split); }

void insert(FolvexApp& app, Call&) { app.insert_from_file_at(); }
void extract(FolvexApp& app, Call&) { app.open_extract_dialog(); }
void replace(FolvexApp& app, Call&) { app.replace_pages_dialog(); }

void bookmark(FolvexApp& app, Call& call) {
  using Kind = files::BookmarkAction::Kind;
  app.bookmark_action({call.id == "bookmark.add" ? Kind::Add : Kind::FromStructure, {}, {}});
}
void copy(FolvexApp& app, Call& call) { app.copy_pages(call.id == "page.cut"); }
void paste(FolvexApp& app, Call&) { app.paste_pages(); }

void number(FolvexApp& app, Call&) {
  if (auto* view = app.active()) {
    const auto [first, last] = numbering_range(view->command_pages(), view->page);
    app.drafts.number_pages.first = first;
    app.drafts.number_pages.last = last;
  }
  app.dialog = Dialog::plain(K::NumberPages);
}

constexpr Row rows[] = {
    // Bookmarks and pages from other files arrive with the documents work.
    {"page.copy", copy},
    {"page.cut", copy},
    {"page.paste", paste},
    {"page.organize", organize},
    {"bookmark.add", bookmark},
    {"bookmark.from_structure", bookmark},
    {"page.rotate", rotate},
    {"page.rotate_ccw", rotate},
    {"page.delete", remove},
    {"page.insert_blank", insert_blank},
    {"page.rotate_dialog", rotate_dialog},
    {"page.duplicate", duplicate},
    {"page.crop", crop},
    {"page.boxes", boxes},
    {"page.insert", insert},
    {"page.replace", replace},
    {"page.extract", extract},
    {"page.split", split},
    {"page.number", number},
};

}  // namespace pages_actions

std::span<const Row> page_rows() { return pages_actions::rows; }

}  // namespace folvex_ui::actions

namespace folvex_ui {

std::pair<std::size_t, std::size_t> numbering_range(const std::vector<std::size_t>& selected,
                                                    std::size_t current) {
  if (selected.empty()) return {current + 1, current + 1};
  const auto [low, high] = std::minmax_element(selected.begin(), selected.end());
  return {*low + 1, *high + 1};
}

}  // namespace folvex_ui
