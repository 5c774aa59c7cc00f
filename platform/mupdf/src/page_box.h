#pragma once
// The media box a page is drawn in. A page without a usable /MediaBox of its own or inherited
// (none, not an array of four numbers, a value that is not finite, no area) is drawn by the
// interpreter in a US Letter box; its "empty" rectangle for a missing box must not reach the
// page size.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>

namespace folvex_platform::mupdf::detail {

constexpr float default_page_width = 612.0f;
constexpr float default_page_height = 792.0f;

inline bool usable_box(fz_context* ctx, pdf_obj* box) {
  if (!pdf_is_array(ctx, box) || pdf_array_len(ctx, box) < 4) return false;
  for (int i = 0; i < 4; ++i) {
    const float v = pdf_array_get_real(ctx, box, i);
    if (!std::isfinite(v) || std::fabs(v) >= static_cast<float>(FZ_MAX_INF_RECT)) return false;
  }
  return true;
}

// May throw (MuPDF error) like any look-up; the caller's fz_try takes it.
inline fz_rect media_box_of(fz_context* ctx, pdf_obj* page) {
  pdf_obj* box = pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox));
  const fz_rect r = usable_box(ctx, box) ? pdf_to_rect(ctx, box) : fz_empty_rect;
  if (fz_is_empty_rect(r)) return fz_make_rect(0, 0, default_page_width, default_page_height);
  return r;
}

}  // namespace folvex_platform::mupdf::detail
