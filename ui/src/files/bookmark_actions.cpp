// The bookmarks panel's actions on the active document, each one edit.
#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace {

namespace ed = folvex_engine::edits;
using Path = folvex_engine::IndexPath;

// Follows the path one index per level, so {2, 0} gives the first child of the third top-level
// item. An empty path or an index past its level gives null. The pointer points into items, so it
// must not be kept across a change to the outline.
const folvex_render::inspect::OutlineItem* bookmark_at(
    const std::vector<folvex_render::inspect::OutlineItem>& items, const Path& path) {
  const auto* level = &items;
  const folvex_render::inspect::OutlineItem* found = nullptr;
  for (const auto index : path) {
    if (index >= level->size()) return nullptr;
    found = &(*level)[index];
    level = &found->children;
  }
  return found;
}

}  // namespace

namespace files {

// The place among the top-level items: just after the last one whose page is at or before the
// given page, else before the first one on a later page, else the end. The items need not be in
// page order: with pages 0, 5, 3 and page 3 the answer is 3.
std::uint64_t new_bookmark_position(const std::vector<folvex_render::inspect::OutlineItem>& outline,
                                    std::uint64_t page) {
  std::optional<std::size_t> last_before, first_after;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    // An item without a page takes no part in the choice but still counts in the index.
    if (!outline[i].page) continue;
    if (*outline[i].page <= page)
      last_before = i;
    else if (!first_after)
      first_after = i;
  }
  if (last_before) return *last_before + 1;
  return first_after ? *first_after : outline.size();
}

}  // namespace files

void FolvexApp::bookmark_action(const files::BookmarkAction& action) {
  const canvas::DocView* view = active();
  if (!view) return;
  const auto* record = session.find(view->doc);
  const std::uint64_t page = view->page;
  const Path& path = action.path;
  using Kind = files::BookmarkAction::Kind;
  // Every action but adding works on one bookmark; a path too short for it is ignored.
  const bool needs_path = action.kind != Kind::Add && action.kind != Kind::FromStructure;
  if (needs_path && path.empty()) return;
  // The empty case, reached by Add and FromStructure, must not step back from the end of an empty
  // path.
  const Path parent(path.begin(), path.empty() ? path.end() : path.end() - 1);
  const std::uint64_t index = path.empty() ? 0 : path.back();
  switch (action.kind) {
    case Kind::Add: {
      // Worked out before the edit, because the outline then gains the new bookmark and the rename
      // below needs the place it was given.
      const std::uint64_t top =
          record ? files::new_bookmark_position(record->info.outline, page) : 0;
      if (apply_edit(ed::AddBookmark{{}, "Untitled", top, page})) {
        bookmark_rename = files::BookmarkRename{{top}, "Untitled", view->doc};
        choose_right_panel(RightPanel::Bookmarks);
      }
      return;
    }
    case Kind::StartRename: {
      const auto* item = record ? bookmark_at(record->info.outline, path) : nullptr;
      // The rename starts even when the bookmark is not found, with an empty title.
      bookmark_rename = files::BookmarkRename{path, item ? item->title : std::string(), view->doc};
      return;
    }
    case Kind::Rename: apply_edit(ed::RenameBookmark{path, action.title}); return;
    case Kind::SetToCurrentPage: apply_edit(ed::SetBookmarkDestination{path, page}); return;
    case Kind::Delete: apply_edit(ed::DeleteBookmark{path}); return;
    // The index is unsigned, so 0 - 1 would wrap to the largest value, which asks for the last
    // place.
    case Kind::MoveUp: apply_edit(ed::MoveBookmark{path, parent, index == 0 ? 0 : index - 1}); return;
    case Kind::MoveDown: apply_edit(ed::MoveBookmark{path, parent, index + 1}); return;
    case Kind::Indent: {
      Path into = parent;
      // The sibling just before becomes the new parent: {3, 2} goes into {3, 1}.
      into.push_back(index == 0 ? 0 : index - 1);
      // An index past the end appends: the bookmark becomes the last child.
      apply_edit(ed::MoveBookmark{path, into, UINT64_MAX});
      return;
    }
    case Kind::Outdent: {
      // A top-level bookmark has no parent to leave, and the grandparent's range below needs two
      // indexes.
      if (path.size() < 2) return;
      const Path grandparent(path.begin(), path.end() - 2);
      // Lands right after its former parent: {4, 3, 1} moves into {4} at place 4.
      apply_edit(ed::MoveBookmark{path, grandparent, path[path.size() - 2] + 1});
      return;
    }
    case Kind::FromStructure:
      choose_right_panel(RightPanel::Bookmarks);
      apply_edit(ed::BookmarksFromStructure{});
      return;
  }
}

}  // namespace folvex_ui
