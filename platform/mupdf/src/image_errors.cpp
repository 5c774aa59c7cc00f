// Wrapped image loading (linked with --wrap). An image the interpreter cannot load (a width that
// is not a positive number, a colour space it does not know) fails its whole page, and every
// glyph painted before and after it with the page. The image alone is lost instead: a fully
// transparent pixel is drawn in its place, and cancellation still stops the page.
// MuPDF reports errors by longjmp: nothing here has a destructor.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

extern "C" {
fz_image* __real_pdf_load_image(fz_context* ctx, pdf_document* doc, pdf_obj* obj);
fz_image* __wrap_pdf_load_image(fz_context* ctx, pdf_document* doc, pdf_obj* obj);
fz_image* __real_pdf_load_inline_image(fz_context* ctx, pdf_document* doc, pdf_obj* rdb,
                                       pdf_obj* dict, fz_stream* file);
fz_image* __wrap_pdf_load_inline_image(fz_context* ctx, pdf_document* doc, pdf_obj* rdb,
                                       pdf_obj* dict, fz_stream* file);
}

namespace {

bool stops_the_page(int code) { return code == FZ_ERROR_ABORT || code == FZ_ERROR_TRYLATER; }

fz_image* blank_image(fz_context* ctx) {
  fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_gray(ctx), 1, 1, nullptr, 1);
  fz_image* volatile image = nullptr;
  fz_try(ctx) {
    fz_clear_pixmap(ctx, pix);
    image = fz_new_image_from_pixmap(ctx, pix, nullptr);
  }
  fz_always(ctx) fz_drop_pixmap(ctx, pix);
  fz_catch(ctx) fz_rethrow(ctx);
  return image;
}

}  // namespace

fz_image* __wrap_pdf_load_image(fz_context* ctx, pdf_document* doc, pdf_obj* obj) {
  fz_image* volatile image = nullptr;
  fz_try(ctx) image = __real_pdf_load_image(ctx, doc, obj);
  fz_catch(ctx) {
    if (stops_the_page(fz_caught(ctx))) fz_rethrow(ctx);
    fz_warn(ctx, "image left out: %s", fz_caught_message(ctx));
    image = nullptr;
  }
  return image ? image : blank_image(ctx);
}

fz_image* __wrap_pdf_load_inline_image(fz_context* ctx, pdf_document* doc, pdf_obj* rdb,
                                       pdf_obj* dict, fz_stream* file) {
  fz_image* volatile image = nullptr;
  fz_try(ctx) image = __real_pdf_load_inline_image(ctx, doc, rdb, dict, file);
  fz_catch(ctx) {
    if (stops_the_page(fz_caught(ctx))) fz_rethrow(ctx);
    fz_warn(ctx, "inline image left out: %s", fz_caught_message(ctx));
    image = nullptr;
  }
  return image ? image : blank_image(ctx);
}
