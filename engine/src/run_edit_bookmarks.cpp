// Bookmark edits: the outline library's operations, its failures as Outline errors.
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include <vector>

#include "folvex/a11y/headings.h"
#include "folvex/organize/outline.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

// path_of points a span of size_t straight at the path's own numbers, which needs the two types to
// be identical, not just equally wide. Where size_t is unsigned long and uint64_t is unsigned long
// long, the build stops here.
static_assert(std::is_same_v<std::size_t, std::uint64_t>,
              "index paths are handed to the outline library as they are");

// A view without a copy: the path must stay alive until the library call returns. An empty path
// gives an empty span.
std::span<const std::size_t> path_of(const IndexPath &path) { return {path.data(), path.size()}; }

// Drops whatever value the operation returns and keeps only its failure message, so operations
// with different result types share one mapping.
template <class T>
std::expected<void, EditError>
mapped(const std::expected<T, folvex_organize::outline::OutlineError> &r) {
  if (!r)
    return std::unexpected(EditError::of(EditError::Kind::Outline, r.error().message()));
  return {};
}

} // namespace

std::expected<void, EditError> bookmarks(folvex_cos::document::Document &doc, const Edit &edit,
                                         EditCtx &) {
  namespace outline = folvex_organize::outline;
  // Each case reads the variant with std::get, which throws if the alternative held is not the one
  // named, so kind() and the stored value must agree.
  switch (edit.kind()) {
  case EditKind::AddBookmark: {
    const auto &e = std::get<edits::AddBookmark>(edit.value);
    return mapped(outline::add_bookmark(doc, path_of(e.parent), e.position, e.title, e.page));
  }
  case EditKind::RenameBookmark: {
    const auto &e = std::get<edits::RenameBookmark>(edit.value);
    return mapped(outline::rename_bookmark(doc, path_of(e.path), e.title));
  }
  case EditKind::DeleteBookmark: {
    const auto &e = std::get<edits::DeleteBookmark>(edit.value);
    return mapped(outline::delete_bookmark(doc, path_of(e.path)));
  }
  case EditKind::MoveBookmark: {
    const auto &e = std::get<edits::MoveBookmark>(edit.value);
    return mapped(
        outline::move_bookmark(doc, path_of(e.path), path_of(e.new_parent), e.position));
  }
  case EditKind::SetBookmarkDestination: {
    const auto &e = std::get<edits::SetBookmarkDestination>(edit.value);
    return mapped(outline::set_bookmark_page(doc, path_of(e.path), e.page));
  }
  case EditKind::BookmarksFromStructure: {
    std::vector<outline::OutlineEntry> entries;
    // Binding by non-const reference lets each text be moved out; the heading list is not read
    // again. Entries keep the order of the headings.
    for (auto &heading : folvex_a11y::headings::headings(doc))
      entries.push_back({std::move(heading.text), heading.page, heading.element, heading.level});
    // A document without headings still reaches the library, with an empty list.
    return mapped(outline::add_bookmark_tree(doc, "Untitled", entries));
  }
  default:
    return std::unexpected(unavailable(edit));
  }
}

} // namespace folvex_engine::dispatch
