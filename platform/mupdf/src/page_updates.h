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

// Keeps the interpreter's index of object numbers a margin ahead of its cross-reference length.
// Some of its look-ups of a number it has no object for (one a stored update or a synthesised
// appearance names, at or past the index's end) record that number in the index without checking
// it against the index's length: a write past the end of a heap block. With room ahead of every
// number the document can name, those records land inside the index.
void keep_index_ahead(fz_context* ctx, pdf_document* pdf);

}  // namespace folvex_platform::mupdf::detail
