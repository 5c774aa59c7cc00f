#pragma once
// Page edits built on importing: copies of pages placed after the last one copied, and the
// content of pages replaced by pages of another document.
#include <cstddef>
#include <expected>
#include <span>

#include "folvex/cos/document.h"
#include "folvex/organize/error.h"

namespace folvex_organize {

// Copies the pages (ascending, repeats dropped) right after the last of them.
std::expected<void, OrganizeError> duplicate_pages(folvex_cos::document::Document &document,
                                                   std::span<const std::size_t> indices);
// The n-th target page takes the content, resources, boxes and rotation of the n-th source page;
// its other entries (annotations, for example) stay.
std::expected<void, OrganizeError> replace_pages(folvex_cos::document::Document &document,
                                                 std::span<const std::size_t> targets,
                                                 const folvex_cos::document::Document &source,
                                                 std::span<const std::size_t> source_pages);

} // namespace folvex_organize
