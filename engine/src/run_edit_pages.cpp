// Page organisation edits: the page library's operations, its failures as Organize errors.
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "folvex/organize/error.h"
#include "folvex/organize/info.h"
#include "folvex/organize/page_edits.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

static_assert(std::is_same_v<std::size_t, std::uint64_t>,
              "page lists are handed to the page library as they are");

std::span<const std::size_t> indices(const PageList &pages) { return {pages.data(), pages.size()}; }

template <class T>
std::expected<void, EditError> mapped(const std::expected<T, folvex_organize::OrganizeError> &r) {
  if (!r)
    return std::unexpected(EditError::of(EditError::Kind::Organize, r.error().message()));
  return {};
}

} // namespace

std::expected<void, EditError> pages(folvex_cos::document::Document &doc, const Edit &edit,
                                     EditCtx &) {
  switch (edit.kind()) {
  case EditKind::RotatePages: {
    const auto &e = std::get<edits::RotatePages>(edit.value);
    return mapped(folvex_organize::rotate_pages(doc, indices(e.pages), e.angle));
  }
  case EditKind::MovePages: {
    const auto &e = std::get<edits::MovePages>(edit.value);
    return mapped(folvex_organize::move_pages(doc, indices(e.pages), e.target));
  }
  case EditKind::InsertBlankPage: {
    const auto &e = std::get<edits::InsertBlankPage>(edit.value);
    return mapped(folvex_organize::insert_blank_page(doc, e.position, e.width, e.height));
  }
  case EditKind::SetDocumentInfo: {
    const auto &e = std::get<edits::SetDocumentInfo>(edit.value);
    return mapped(folvex_organize::set_info(doc, e.key, e.value));
  }
  // Waiting for the page library: delete_pages, duplicate_pages, replace_pages (with the source
  // opened), boxes::set_page_box, import::import_pages, labels::number_pages,
  // view::set_initial_view.
  default:
    return std::unexpected(unavailable(edit));
  }
}

} // namespace folvex_engine::dispatch
