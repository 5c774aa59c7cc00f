#pragma once
// Objects a page needs that the display bytes lack, put into the parsed document before the page
// is first loaded.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "folvex/platform/mupdf.h"

namespace folvex_platform::mupdf::detail {

// Asks `updates` for page `number`'s object and stores what comes back; a failure leaves the
// document as it was drawn from the bytes (the page then shows without the updates).
void update_page_objects(fz_context* ctx, pdf_document* pdf, int number,
                         const PageUpdates& updates);

}  // namespace folvex_platform::mupdf::detail
