// Link edits: the annotation library's link operations on the document being edited.
#include "folvex/annot/links.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

namespace links = folvex_annot::links;

// Keeps only the library's message, under Kind::Annot.
EditError annot_error(const folvex_annot::AnnotError &error) {
  return EditError::of(EditError::Kind::Annot, error.message());
}

// Unlike a plain success check, this keeps the value, because the callers below need the counts of
// links removed and added. The void case must be split off at compile time, since there is no
// value to move.
template <typename T>
std::expected<T, EditError> mapped(std::expected<T, folvex_annot::AnnotError> result) {
  if (!result)
    return std::unexpected(annot_error(result.error()));
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*result);
}

} // namespace

// One branch per link edit. Removing and creating in bulk also turn a count of zero into a
// failure, so an edit that did nothing is not reported as done.
std::expected<void, EditError> links_edit(folvex_cos::document::Document &doc, const Edit &edit,
                                          EditCtx &) {
  if (const auto *e = std::get_if<edits::AddLink>(&edit.value)) {
    // The value of a successful add is not needed; only its error is passed on.
    if (auto done = mapped(links::add(doc, e->page, e->rect, e->action, e->style)); !done)
      return std::unexpected(done.error());
    return {};
  }
  if (const auto *e = std::get_if<edits::ChangeLinkProperties>(&edit.value))
    return mapped(links::set(doc, e->page, e->index, e->rect, e->action, e->style));
  if (const auto *e = std::get_if<edits::DeleteLink>(&edit.value))
    return mapped(links::delete_link(doc, e->page, e->index));
  if (const auto *e = std::get_if<edits::RemoveAllLinks>(&edit.value)) {
    // Stays empty when the edit names no pages, which keeps that case distinct from a list with
    // nothing in it. Otherwise the page numbers are copied into the library's index type.
    std::optional<std::vector<std::size_t>> pages;
    if (e->pages)
      pages.emplace(e->pages->begin(), e->pages->end());
    const auto removed = mapped(links::remove_all(doc, pages));
    if (!removed)
      return std::unexpected(removed.error());
    if (*removed == 0)
      return std::unexpected(EditError::of(EditError::Kind::Annot, "there are no links to remove"));
    return {};
  }
  if (const auto *e = std::get_if<edits::CreateLinks>(&edit.value)) {
    // One hit per link entry, in the same order; an entry may carry several rectangles for one
    // address.
    std::vector<links::AddressHit> hits;
    hits.reserve(e->links.size());
    for (const auto &entry : e->links)
      hits.push_back({entry.page, entry.rects, entry.address});
    const auto added = mapped(links::add_many(doc, hits, e->style));
    if (!added)
      return std::unexpected(added.error());
    // Also the outcome to expect when the edit brought no entries, since the library is still
    // called with the empty list.
    if (*added == 0)
      return std::unexpected(EditError::of(EditError::Kind::Annot, "no web addresses were found"));
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
