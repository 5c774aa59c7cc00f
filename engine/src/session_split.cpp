// Splitting, extracting and combining: new files from open documents, written whole.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "folvex/engine/session.h"
#include "folvex/engine/sources.h"
#include "folvex/crypt/handler.h"
#include "folvex/organize/combine.h"
#include "folvex/organize/outline.h"
#include "folvex/organize/page_tree.h"
#include "folvex/print/range.h"

namespace folvex_engine {
namespace {

using folvex_cos::bytes::SharedBuffer;
using CosDocument = folvex_cos::document::Document;

// Keeps only the message of the organize error; the kind is the same whichever step failed.
EditError organize_error(const folvex_organize::OrganizeError &error) {
  return EditError::of(EditError::Kind::Organize, error.message());
}

// The document to read pages from, after the checks every new-file operation makes.
std::expected<const CosDocument *, EditError> readable(const Session &session, DocId id,
                                                       std::string_view noun) {
  // The checks run from the broadest to the narrowest: the document exists, it has an editor, its
  // security settings let pages be taken. `noun` names the refused operation in the last of these
  // errors.
  const Document *record = session.find(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  const CosDocument &doc = record->editor->doc;
  // The new file is written without the document's security settings.
  if (!pages_may_be_taken(doc.security.get()))
    return std::unexpected(EditError::not_permitted(std::string(noun)));
  // Points into the record's own editor and owns nothing, so it must not be kept past the call
  // that asked for it.
  return &doc;
}

// Builds the new document in memory and returns it as file bytes. `pages` holds zero-based
// indexes. Permission is not checked here: the callers go through `readable` first.
std::expected<SharedBuffer, EditError> extract_written(const CosDocument &doc,
                                                       std::span<const std::size_t> pages) {
  auto extracted = folvex_organize::import::extract_pages(doc, pages);
  if (!extracted)
    return std::unexpected(organize_error(extracted.error()));
  return Session::write_new(*extracted);
}

// Writes one file for each range the rule yields. The first failure drops the parts already
// written, so a caller gets the full set or an error.
std::expected<std::vector<SplitPart>, EditError>
split_at(const CosDocument &doc, const folvex_organize::import::SplitRule &rule) {
  const auto count = folvex_organize::page_count(doc);
  if (!count)
    return std::unexpected(organize_error(count.error()));
  std::vector<SplitPart> parts;
  for (const auto &[start, end] : folvex_organize::import::split_ranges(*count, rule)) {
    // Ranges are half-open: 3 to 5 takes the indexes 3 and 4.
    std::vector<std::size_t> pages(end - start);
    for (std::size_t i = 0; i < pages.size(); ++i)
      pages[i] = start + i;
    auto bytes = extract_written(doc, pages);
    if (!bytes)
      return std::unexpected(bytes.error());
    // Parts are told in page numbers that start at 1 with both ends included, so only the start is
    // shifted: the range 3 to 5 becomes pages 4 to 5.
    parts.push_back(SplitPart{start + 1, end, std::move(*bytes)});
  }
  return parts;
}

// The summary's bookmarks in reading order, for a document the object layer could not read.
void summary_bookmarks(const std::vector<folvex_render::inspect::OutlineItem> &items,
                       std::vector<BookmarkSplit> &out) {
  // A parent goes before its children. An entry without a page gives no split point, but its
  // children are still visited.
  for (const auto &item : items) {
    if (item.page)
      out.push_back({static_cast<std::size_t>(*item.page), item.title});
    summary_bookmarks(item.children, out);
  }
}

} // namespace

std::expected<std::vector<SplitPart>, EditError>
Session::split(DocId id, const folvex_organize::import::SplitRule &rule) {
  const auto doc = readable(*this, id, "splitting the document");
  if (!doc)
    return std::unexpected(doc.error());
  return split_at(**doc, rule);
}

// Finds the cuts by writing every page as a file of its own and adding up the sizes, then splits
// at those cuts. The limit is compared with that sum, not with the size of a finished part, and
// each page is extracted once more for its part.
std::expected<std::vector<SplitPart>, EditError> Session::split_by_size(DocId id,
                                                                         std::uint64_t limit) {
  const auto doc = readable(*this, id, "splitting the document");
  if (!doc)
    return std::unexpected(doc.error());
  const auto count = folvex_organize::page_count(**doc);
  if (!count)
    return std::unexpected(organize_error(count.error()));
  std::vector<std::size_t> cuts;
  std::uint64_t total = 0;
  for (std::size_t page = 0; page < *count; ++page) {
    const std::size_t one[] = {page};
    auto bytes = extract_written(**doc, one);
    if (!bytes)
      return std::unexpected(bytes.error());
    const std::uint64_t size = (*bytes)->size();
    // A page that alone exceeds the limit still gets a part, since an empty part is never closed.
    // With a limit of 100 and pages of 60, 30, 50 and 120, the cuts are 2 and 3, giving parts of
    // 90, 50 and 120.
    if (total != 0 && total + size > limit) {
      // The cut is the index of the page that opens the next part, so its size is counted after
      // the reset.
      cuts.push_back(page);
      total = 0;
    }
    total += size;
  }
  return split_at(**doc, folvex_organize::import::SplitRule::at(std::move(cuts)));
}

// Lists at most one split point for each page, in page order. It reads titles and pages only and
// so works without an editor; an unknown document gives an empty list.
std::vector<BookmarkSplit> Session::bookmark_splits(DocId id) const {
  const Document *record = find(id);
  if (!record)
    return {};
  std::vector<BookmarkSplit> points;
  if (record->editor) {
    const auto listing = folvex_organize::outline::list(record->editor->doc, SIZE_MAX, 0, SIZE_MAX);
    for (const auto &bookmark : listing.bookmarks)
      if (bookmark.page)
        points.push_back({*bookmark.page, bookmark.title});
  } else {
    summary_bookmarks(record->info.outline, points);
  }
  // The sort must be stable: bookmarks of one page stay in reading order, and the removal below
  // keeps the first of them. Entries of (4, "B"), (2, "A"), (4, "C") end as (2, "A"), (4, "B").
  // The removal only sees neighbours, so it has to come after the sort.
  std::stable_sort(points.begin(), points.end(),
                   [](const BookmarkSplit &a, const BookmarkSplit &b) { return a.page < b.page; });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const BookmarkSplit &a, const BookmarkSplit &b) {
                             return a.page == b.page;
                           }),
               points.end());
  return points;
}

std::expected<SharedBuffer, EditError> Session::extract(DocId id,
                                                        std::span<const std::size_t> pages) {
  const auto doc = readable(*this, id, "extracting pages");
  if (!doc)
    return std::unexpected(doc.error());
  return extract_written(**doc, pages);
}

// Makes one group for each part, in the order given. `keys` and `passwords` go by the part's
// position and may be shorter than `parts`: a part past their end is opened on its own, or without
// a password. Any failure ends the whole run before anything is written.
std::expected<SharedBuffer, EditError>
Session::combine_grouped(std::span<const CombinePart> parts, std::span<const std::uint64_t> keys,
                         std::span<const std::optional<std::string>> passwords) {
  std::vector<folvex_organize::import::Group> groups;
  // Opened sources by key; parts without a key are opened by themselves.
  std::vector<std::pair<std::uint64_t, std::size_t>> opened;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const CombinePart &part = parts[i];
    const bool keyed = i < keys.size();
    const auto earlier = keyed ? std::find_if(opened.begin(), opened.end(),
                                              [&](const auto &o) { return o.first == keys[i]; })
                               : opened.end();
    folvex_organize::import::Group group;
    group.title = part.name;
    // A repeated key reuses the source opened first; this part's own bytes and password are not
    // looked at. Keys 7, 9, 7 give the groups the keys 0, 1, 0.
    if (earlier != opened.end()) {
      group.document = groups[earlier->second].document;
      group.key = groups[earlier->second].key;
    } else {
      const std::optional<std::string> password =
          i < passwords.size() ? passwords[i] : std::nullopt;
      auto doc = open_source_with(part.name, part.bytes, password);
      if (!doc)
        return std::unexpected(doc.error());
      group.document = std::move(*doc);
      // The group's own index serves as its key, which keeps it distinct from every source opened
      // earlier.
      group.key = groups.size();
      // Holds an index rather than a pointer, because `groups` may move its elements as it grows.
      // The index is right only because this group is pushed at the end of the same pass.
      if (keyed)
        opened.emplace_back(keys[i], groups.size());
    }
    // A blank range takes every page; any other is read as the user typed it.
    const bool all = std::all_of(part.range.begin(), part.range.end(),
                                 [](unsigned char c) { return std::isspace(c); });
    // For a blank range `pages` stays unset, which is how the group asks for all pages. Errors
    // here carry the part's name, so the user can tell which range is wrong.
    if (!all) {
      auto count = folvex_organize::page_count(group.document);
      if (!count)
        return std::unexpected(EditError::of(
            EditError::Kind::Compose, fmt::format("{}: {}", part.name, count.error().message())));
      auto pages = folvex_print::range::select_pages(*count, part.range, {},
                                                     folvex_print::range::PageSubset::All, false);
      if (!pages)
        return std::unexpected(EditError::of(
            EditError::Kind::Compose, fmt::format("{}: {}", part.name, pages.error().message())));
      group.pages.emplace(pages->begin(), pages->end());
    }
    groups.push_back(std::move(group));
  }
  auto combined = folvex_organize::import::combine_grouped(groups);
  if (!combined)
    return std::unexpected(organize_error(combined.error()));
  return write_new(*combined);
}

} // namespace folvex_engine
