#pragma once
// Structural page edits on a document changed in place. Every index is checked, in the caller's
// order, before anything changes; the first bad one fails with NoSuchPage carrying it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize {

// Moves the pages (ascending, repeats dropped) before the target-th of the pages that stay;
// a target past them appends. Rebuilds the tree even when nothing moves.
std::expected<void, OrganizeError> move_pages(folvex_cos::document::Document &document,
                                              std::span<const std::size_t> indices,
                                              std::size_t target);
// The same on the document's pages as a walk filled for the inheriting pages (or for all)
// listed them, for a caller that has walked the tree already.
std::expected<void, OrganizeError> move_pages(folvex_cos::document::Document &document,
                                              PageList pages, std::span<const std::size_t> indices,
                                              std::size_t target);
// Turns each named page (repeats turn again) by a multiple of 90 degrees; each turned page gets
// its own "Rotate". The tree is not rebuilt.
std::expected<void, OrganizeError> rotate_pages(folvex_cos::document::Document &document,
                                                std::span<const std::size_t> indices,
                                                std::int64_t degrees);
// A new page without content of width by height units at the position (clamped to the end).
std::expected<folvex_cos::object::ObjRef, OrganizeError>
insert_blank_page(folvex_cos::document::Document &document, std::size_t position, double width,
                  double height);

} // namespace folvex_organize
