#pragma once
// A file the user picked for a watermark or background, made into an object of the document.
#include <expected>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/edit/placement.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine {

// "%PDF-" with all five bytes within the first 1024.
bool is_pdf_source(const folvex_cos::bytes::SharedBuffer &bytes);

// A PDF's chosen page as a form XObject (through the source opening, so a file whose security
// settings forbid copying pages is refused like any other source); any other file embedded as
// a picture (its size in points). The label is the edit's, kept for callers' messages.
std::expected<folvex_edit::Picture, EditError>
mark_source(folvex_cos::document::Document &doc, const MarkFile &file, std::string_view label);

} // namespace folvex_engine
