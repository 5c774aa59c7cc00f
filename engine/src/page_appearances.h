#pragma once
// Comments' missing appearances, made for a page when it is first drawn instead of for the whole
// file at opening: the render configuration carries a source that answers per page object.
#include <memory>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/engine/neighbours.h"
#include "folvex/render/raster/raster.h"

namespace folvex_engine::detail {

// The objects that `changed` (a copy of `base` with appearances added) holds anew or differently,
// in the interpreter's syntax; objects past base's numbers are marked added.
std::vector<folvex_platform::mupdf::ObjectUpdate>
changed_objects(const folvex_cos::document::Document &base,
                const folvex_cos::document::Document &changed);

// The per-page source over a snapshot of `doc`, whose numbers are those of the display bytes.
std::shared_ptr<const folvex_platform::mupdf::PageUpdates>
page_appearances(std::shared_ptr<const Neighbours> seams, const folvex_cos::document::Document &doc);

} // namespace folvex_engine::detail
