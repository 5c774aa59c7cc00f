#pragma once
// Looking an address up without writing anything: the page reference and the page's entries.
#include <cstddef>
#include <expected>
#include <vector>

#include "folvex/annot/lists.h"

namespace folvex_annot::detail {

struct PageEntries {
  folvex_cos::object::ObjRef page;
  std::vector<folvex_cos::object::Object> entries;
};

// The page's entries, with the errors for a missing page tree, page or index.
inline std::expected<PageEntries, AnnotError>
page_entries(const folvex_cos::document::Document &doc, std::size_t page, std::size_t index) {
  const auto pages = page_refs(doc);
  if (!pages)
    return std::unexpected(pages.error());
  if (page >= pages->size())
    return std::unexpected(AnnotError::no_page(page));
  PageEntries out{(*pages)[page], annots(doc, (*pages)[page])};
  if (index >= out.entries.size())
    return std::unexpected(AnnotError::no_comment(page, index));
  return out;
}

} // namespace folvex_annot::detail
