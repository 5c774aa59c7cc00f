#pragma once
// Importing pages of one document into another with their annotations, fields and layers, and
// turning a page into a form XObject.
#include <cstddef>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/copier.h"
#include "folvex/organize/error.h"

namespace folvex_organize::import {

struct ImportResult {
  std::vector<folvex_cos::object::ObjRef> pages; // one per requested index, in request order
  RefMap page_map;                               // each requested source page to its first copy
  RefMap object_map;                             // every source object copied to its copy
};

struct PageForm {
  folvex_cos::object::ObjRef form;
  double width = 0;
  double height = 0;
};

using LayerPair = std::pair<folvex_cos::object::ObjRef, folvex_cos::object::ObjRef>;

// Copies the source pages at the indices before the target page at the position (at or past the
// end appends) and rebuilds the target's page tree.
std::expected<ImportResult, OrganizeError>
import_pages_mapped(folvex_cos::document::Document &target,
                    const folvex_cos::document::Document &source,
                    std::span<const std::size_t> indices, std::size_t position);
// import_pages_mapped, then the new objects that equal objects of the target are merged into them.
std::expected<std::vector<folvex_cos::object::ObjRef>, OrganizeError>
import_pages(folvex_cos::document::Document &target, const folvex_cos::document::Document &source,
             std::span<const std::size_t> indices, std::size_t position);
// Appends the fields to the target form's "Fields", each once.
std::expected<void, OrganizeError>
register_fields(folvex_cos::document::Document &target,
                std::span<const folvex_cos::object::ObjRef> fields);
// Appends copied optional-content groups to the target's configuration, off when the source's
// default configuration has them off.
std::expected<void, OrganizeError> register_layers(folvex_cos::document::Document &target,
                                                   const folvex_cos::document::Document &source,
                                                   std::span<const LayerPair> layers);
// The page's content as one form XObject of the target, upright at its visible size.
std::expected<PageForm, OrganizeError> page_as_form(folvex_cos::document::Document &target,
                                                    const folvex_cos::document::Document &source,
                                                    std::size_t index);

} // namespace folvex_organize::import
