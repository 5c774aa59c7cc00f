// The one place the walk asks for a partly covered picture to be cleared.
#include "folvex/redact/image.h"
#include "walk.h"

namespace folvex_redact::interp::detail {

ImagePaint clear_picture(folvex_cos::document::Document &doc,
                         const folvex_cos::object::Stream &image, const Matrix &ctm,
                         std::span<const Rect> rects, std::span<const Quad> quads) {
  image::ClearOutcome outcome = image::clear(doc, image, ctm, rects, quads);
  if (auto *replaced = std::get_if<image::ClearOutcome::Replaced>(&outcome.value))
    return ImagePaint{ImagePaint::Kind::Replaced, std::move(replaced->stream)};
  if (outcome.untouched())
    return ImagePaint{ImagePaint::Kind::Untouched, {}};
  return ImagePaint{ImagePaint::Kind::Drop, {}};
}

} // namespace folvex_redact::interp::detail
