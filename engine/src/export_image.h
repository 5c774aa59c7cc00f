#pragma once
// One image object of a document as a picture file, for the office export.
#include <expected>
#include <string>

#include "folvex/cos/document.h"
#include "folvex/engine/document.h"

namespace folvex_engine::export_image {

// JPEG data as stored, or 8-bit grey or RGB samples (with an 8-bit soft mask as alpha) as PNG;
// other images are refused with the reason.
std::expected<ImageFile, std::string> image_file(const folvex_cos::document::Document &doc,
                                                 std::uint32_t num, std::uint16_t gen);

} // namespace folvex_engine::export_image
