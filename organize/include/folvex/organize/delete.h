#pragma once
// Deleting pages and cleaning up what pointed at them: form widgets and the fields they leave
// empty, named destinations, bookmark and link targets and the open action. The deleted page
// objects become free entries with the next generation.
#include <cstddef>
#include <expected>
#include <span>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize {

constexpr std::size_t max_name_tree_depth = 32; // name-tree nodes below this are not pruned

// Removes the pages (zero-based, any order, repeats allowed); at least one page must stay.
std::expected<void, OrganizeError> delete_pages(folvex_cos::document::Document &document,
                                                std::span<const std::size_t> indices);
// Removes named destinations, bookmark and link targets and an open action that lead to the
// deleted pages; bookmarks and links stay in place without their targets.
std::expected<void, OrganizeError>
drop_destinations_to(folvex_cos::document::Document &document,
                     std::span<const folvex_cos::object::ObjRef> deleted, const PageList &kept);

} // namespace folvex_organize
