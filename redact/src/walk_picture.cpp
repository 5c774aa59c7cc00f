// The one place the walk asks for a partly covered picture to be cleared.
#include "walk.h"

namespace folvex_redact::interp::detail {

ImagePaint clear_picture(const folvex_cos::document::Document &, const folvex_cos::object::Stream &,
                         const Matrix &, std::span<const Rect>) {
  // Until pixel clearing is in place a partly covered picture is removed whole: keeping it could
  // show what lies under the mark.
  return ImagePaint{ImagePaint::Kind::Drop, {}};
}

} // namespace folvex_redact::interp::detail
