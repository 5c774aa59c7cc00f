#pragma once
// A picture file made an image object of a document, for every edit that places a picture.
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine {

struct EmbeddedImage {
  folvex_cos::object::ObjRef ref;
  double width = 0, height = 0;  // points at the picture's resolution
};

// A JPEG carrying an EXIF turn (and at most 64 Mi pixels) is stored upright, re-encoded at
// quality 92 with its density kept; every other file goes to the image object as it is.
// Errors are EditError::Create with the create library's text.
std::expected<EmbeddedImage, EditError> embed_image(folvex_cos::document::Document &doc,
                                                    std::string_view name,
                                                    std::span<const std::uint8_t> bytes);

} // namespace folvex_engine
