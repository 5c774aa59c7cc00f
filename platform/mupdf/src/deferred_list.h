#pragma once
// A page's device calls written down as they come and played into a display list later: the
// interpreter runs under the shared document's lock, while building the display list (bounding
// every text and path) does not need the document and so happens after the lock is released.
#include <mupdf/fitz.h>

namespace folvex_platform::mupdf::detail {

// A device that keeps every call and the objects it was given.
fz_device* new_deferred_device(fz_context* ctx);

// Plays the kept calls, in order, into a new display list over `bounds`. The device must have
// been closed; it is left as it was (drop it as any device). Throws as MuPDF does.
fz_display_list* play_into_list(fz_context* ctx, fz_device* deferred, fz_rect bounds);

}  // namespace folvex_platform::mupdf::detail
