#pragma once
// The content a document's pages really draw: each page's contents, and the form XObjects,
// patterns, Type 3 glyph procedures and annotation appearances reached from the pages' resources
// and annotations, each object once (cycles cut). The colour tests and the font test read these,
// never a stream found only by the shape of its dictionary.
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/preflight/verify.h"

namespace folvex_preflight::detail {

struct ContentWalk {
  DeviceColourUse colour;
  // Every font that a Tf of the walked content names, or the default appearance of a widget a
  // viewer draws itself (one without a normal appearance, or any under NeedAppearances), in the
  // order first named; a font object once, a font written inline once per stream naming it.
  std::vector<folvex_cos::object::Dict> fonts;
};

// With `fonts` false only the colour is gathered: field appearances are not read.
ContentWalk walk_content(const folvex_cos::document::Document &document, bool fonts);

} // namespace folvex_preflight::detail
