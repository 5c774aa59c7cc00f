// Wrapped interpreter functions (linked with --wrap). The interpreter's own inherited-attribute
// look-up throws on a /Parent chain that loops, which loses the whole page; this one stops at
// the first node met twice. Content streams behind filters meant for images (a JBIG2 or JPEG
// decoder given page content) are refused: nothing in them can be content, and a decoder told
// of a giant region would hold the thread far past any time limit, deaf to cancellation. For
// the same reason a JBIG2 image, or the globals it shares, whose segments name a region far
// larger than the image or a giant symbol count, and a JPEG 2000 image declaring a giant size,
// are refused before the decoder sees them.
// MuPDF reports errors by longjmp: nothing here has a destructor.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>

#include "content_arrays.h"
#include "hooks.h"
#include "jbig2_sizes.h"
#include "jpx_sizes.h"

extern "C" {
pdf_obj* __real_pdf_dict_get_inheritable(fz_context* ctx, pdf_obj* node, pdf_obj* key);
fz_stream* __real_pdf_open_contents_stream(fz_context* ctx, pdf_document* doc, pdf_obj* obj);
pdf_obj* __wrap_pdf_dict_get_inheritable(fz_context* ctx, pdf_obj* node, pdf_obj* key);
fz_stream* __wrap_pdf_open_contents_stream(fz_context* ctx, pdf_document* doc, pdf_obj* obj);
fz_pixmap* __real_fz_get_pixmap_from_image(fz_context* ctx, fz_image* image,
                                           const fz_irect* subarea, fz_matrix* ctm, int* w,
                                           int* h);
fz_pixmap* __wrap_fz_get_pixmap_from_image(fz_context* ctx, fz_image* image,
                                           const fz_irect* subarea, fz_matrix* ctm, int* w,
                                           int* h);
fz_jbig2_globals* __real_fz_load_jbig2_globals(fz_context* ctx, fz_buffer* buf);
fz_jbig2_globals* __wrap_fz_load_jbig2_globals(fz_context* ctx, fz_buffer* buf);
fz_pixmap* __real_fz_load_jpx(fz_context* ctx, const unsigned char* data, size_t size,
                              fz_colorspace* cs);
fz_pixmap* __wrap_fz_load_jpx(fz_context* ctx, const unsigned char* data, size_t size,
                              fz_colorspace* cs);
}

namespace folvex_platform::mupdf::detail {

namespace {

thread_local HookReport* t_report = nullptr;

// Deeper chains are not page trees; the look-up gives up as the interpreter's does.
constexpr int max_chain = 256;

bool image_only(fz_context* ctx, pdf_obj* name) {
  static const char* const names[] = {"DCTDecode", "DCT",        "JPXDecode",
                                      "CCITTFaxDecode", "CCF",   "JBIG2Decode"};
  if (!pdf_is_name(ctx, name)) return false;
  const char* n = pdf_to_name(ctx, name);
  for (const char* f : names)
    if (std::strcmp(n, f) == 0) return true;
  return false;
}

bool refused(fz_context* ctx, pdf_obj* stream) {
  pdf_obj* filter = pdf_dict_get(ctx, stream, PDF_NAME(Filter));
  if (image_only(ctx, filter)) return true;
  const int n = pdf_is_array(ctx, filter) ? pdf_array_len(ctx, filter) : 0;
  for (int i = 0; i < n; ++i)
    if (image_only(ctx, pdf_array_get(ctx, filter, i))) return true;
  return false;
}

void note_refused() {
  if (t_report) t_report->refused_content = true;
}

// Whether a compressed image is JBIG2 whose segments name regions past its size or the budget.
bool oversized_jbig2(fz_context* ctx, fz_image* image) {
  fz_compressed_buffer* cb = fz_compressed_image_buffer(ctx, image);
  if (!cb || cb->params.type != FZ_IMAGE_JBIG2 || !cb->buffer) return false;
  // A stream with the file header is not what PDF holds; its decoder is left to judge it.
  if (!cb->params.u.jbig2.embedded) return false;
  unsigned char* data = nullptr;
  const std::size_t size = fz_buffer_storage(ctx, cb->buffer, &data);
  return jbig2_oversized(data, size, static_cast<std::uint64_t>(image->w > 0 ? image->w : 0),
                         static_cast<std::uint64_t>(image->h > 0 ? image->h : 0));
}

void note_image_refused() {
  if (t_report) t_report->image_refused = true;
}

}  // namespace

HookReport* report_hooks_to(HookReport* report) {
  HookReport* old = t_report;
  t_report = report;
  return old;
}

bool leave_out_image(fz_context* ctx, fz_image* image) {
  if (!image || !oversized_jbig2(ctx, image)) return false;
  note_image_refused();
  return true;
}

}  // namespace folvex_platform::mupdf::detail

using folvex_platform::mupdf::detail::max_chain;
using folvex_platform::mupdf::detail::jbig2_oversized;
using folvex_platform::mupdf::detail::jpx_oversized;
using folvex_platform::mupdf::detail::note_refused;
using folvex_platform::mupdf::detail::oversized_jbig2;
using folvex_platform::mupdf::detail::note_image_refused;
using folvex_platform::mupdf::detail::refused;
using folvex_platform::mupdf::detail::t_report;

pdf_obj* __wrap_pdf_dict_get_inheritable(fz_context* ctx, pdf_obj* node, pdf_obj* key) {
  pdf_obj* seen[max_chain];
  int depth = 0;
  while (node) {
    pdf_obj* val = pdf_dict_get(ctx, node, key);
    if (val) return val;
    pdf_obj* self = pdf_resolve_indirect(ctx, node);
    for (int i = 0; i < depth; ++i) {
      if (seen[i] == self) {
        if (t_report) t_report->tree_loop = true;
        return nullptr;
      }
    }
    if (depth == max_chain) fz_throw(ctx, FZ_ERROR_GENERIC, "too much recursion in tree (parents)");
    seen[depth++] = self;
    node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
  }
  return nullptr;
}

namespace {

// The interpreter's opening of content, with the refused streams left out.
fz_stream* open_contents(fz_context* ctx, pdf_document* doc, pdf_obj* obj) {
  if (pdf_is_array(ctx, obj)) {
    const int n = pdf_array_len(ctx, obj);
    int bad = 0;
    for (int i = 0; i < n; ++i) bad += refused(ctx, pdf_array_get(ctx, obj, i)) ? 1 : 0;
    if (bad == 0) return __real_pdf_open_contents_stream(ctx, doc, obj);
    note_refused();
    // The same list without the refused streams; it lives only while the streams are opened.
    pdf_obj* volatile kept = pdf_new_array(ctx, doc, n - bad);
    fz_stream* volatile stm = nullptr;
    fz_try(ctx) {
      for (int i = 0; i < n; ++i) {
        pdf_obj* item = pdf_array_get(ctx, obj, i);
        if (!refused(ctx, item)) pdf_array_push(ctx, kept, item);
      }
      stm = __real_pdf_open_contents_stream(ctx, doc, kept);
    }
    fz_always(ctx) pdf_drop_obj(ctx, kept);
    fz_catch(ctx) fz_rethrow(ctx);
    return stm;
  }
  if (pdf_is_stream(ctx, obj) && refused(ctx, obj)) {
    note_refused();
    return fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(""), 0);
  }
  return __real_pdf_open_contents_stream(ctx, doc, obj);
}

}  // namespace

fz_stream* __wrap_pdf_open_contents_stream(fz_context* ctx, pdf_document* doc, pdf_obj* obj) {
  fz_stream* stm = open_contents(ctx, doc, obj);
  folvex_platform::mupdf::detail::note_content_stream(stm);
  return stm;
}

// Every decode of an image passes here. The drawing device is spared such images before it sees
// them; this stops any other way to the decoder.
fz_pixmap* __wrap_fz_get_pixmap_from_image(fz_context* ctx, fz_image* image,
                                           const fz_irect* subarea, fz_matrix* ctm, int* w,
                                           int* h) {
  if (image && oversized_jbig2(ctx, image)) {
    note_image_refused();
    fz_throw(ctx, FZ_ERROR_GENERIC, "JBIG2 image declares regions or symbols too large to decode");
  }
  return __real_fz_get_pixmap_from_image(ctx, image, subarea, ctm, w, h);
}

// Globals are decoded when an image is loaded. Oversized ones are replaced by empty globals: the
// image then decodes (quickly) without the dictionaries, and the page goes on.
fz_jbig2_globals* __wrap_fz_load_jbig2_globals(fz_context* ctx, fz_buffer* buf) {
  if (buf) {
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buf, &data);
    if (jbig2_oversized(data, size, 0, 0)) {
      note_image_refused();
      fz_buffer* empty = fz_new_buffer(ctx, 1);
      fz_jbig2_globals* volatile globals = nullptr;
      fz_try(ctx) globals = __real_fz_load_jbig2_globals(ctx, empty);
      fz_always(ctx) fz_drop_buffer(ctx, empty);
      fz_catch(ctx) fz_rethrow(ctx);
      return globals;
    }
  }
  return __real_fz_load_jbig2_globals(ctx, buf);
}

// JPEG 2000 images are decoded whole when they are loaded, during the page's interpretation. A
// refused one fails to load as a syntax error: the interpreter skips the one operator that showed
// it and goes on (any other error would end the page there).
fz_pixmap* __wrap_fz_load_jpx(fz_context* ctx, const unsigned char* data, size_t size,
                              fz_colorspace* cs) {
  if (data && jpx_oversized(data, size)) {
    note_image_refused();
    fz_throw(ctx, FZ_ERROR_SYNTAX, "JPEG 2000 image declares a size too large to decode");
  }
  return __real_fz_load_jpx(ctx, data, size, cs);
}
