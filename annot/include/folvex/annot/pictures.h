#pragma once
// Picture stamps and Fill & Sign marks: turning a picture's appearance, reading a user-made
// signature or initials stamp back, and telling Fill & Sign content.
#include <cstddef>
#include <expected>
#include <optional>

#include "folvex/annot/error.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_annot {

// Turns a picture stamp's appearance by 90, 180 or 270 degrees (absolute); other values succeed
// at once without reading anything.
std::expected<void, AnnotError> orient_image_stamp(folvex_cos::document::Document &doc,
                                                   std::size_t page, std::size_t index,
                                                   int degrees);
// The image of a user-made signature or initials picture stamp; none for anything else.
std::expected<std::optional<folvex_cos::object::ObjRef>, AnnotError>
signature_image(const folvex_cos::document::Document &doc, std::size_t page, std::size_t index);
// The stored turn of a picture: 0, 90, 180 or 270.
std::expected<int, AnnotError> picture_rotation(const folvex_cos::document::Document &doc,
                                                std::size_t page, std::size_t index);
// Whether the annotation was made by the Fill & Sign tools.
bool is_fill_sign(const folvex_cos::document::Document &doc, const folvex_cos::object::Dict &dict);
// Whether any annotation that is neither hidden nor NoView is Fill & Sign content.
bool has_visible_fill_sign(const folvex_cos::document::Document &doc);

} // namespace folvex_annot
