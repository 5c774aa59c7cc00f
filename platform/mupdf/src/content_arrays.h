#pragma once
// Content streams whose arrays skip the operators written into them (content_arrays.cpp).
#include <mupdf/fitz.h>

namespace folvex_platform::mupdf::detail {

// Marks a stream just opened as page content, so that an operator inside one of its arrays is
// skipped instead of failing the array.
void note_content_stream(fz_stream *stream);

} // namespace folvex_platform::mupdf::detail
