// Wrapped Type 3 glyph running (linked with --wrap). A glyph procedure that shows text in its own
// font runs itself again, without end, until the interpreter's error stack overflows and the whole
// page is lost, the glyphs painted before it included. A procedure already running on this thread
// draws nothing when it is asked for again: the glyph keeps whatever else it paints, and the page
// its other text.
// MuPDF reports errors by longjmp: nothing here has a destructor.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

extern "C" {
void __real_pdf_run_glyph(fz_context *ctx, pdf_document *doc, pdf_obj *resources,
                          fz_buffer *contents, fz_device *dev, fz_matrix ctm, void *gstate,
                          fz_default_colorspaces *default_cs);
void __wrap_pdf_run_glyph(fz_context *ctx, pdf_document *doc, pdf_obj *resources,
                          fz_buffer *contents, fz_device *dev, fz_matrix ctm, void *gstate,
                          fz_default_colorspaces *default_cs);
}

namespace {

// Glyph procedures nested deeper than this (a glyph drawing with a font whose glyph draws with
// another, and so on) are not run: no real font nests so.
constexpr int max_glyph_nesting = 16;

// The procedures running on this thread, outermost first.
thread_local fz_buffer *t_running[max_glyph_nesting];
thread_local int t_running_count = 0;

bool running(const fz_buffer *contents) {
  for (int i = 0; i < t_running_count; ++i)
    if (t_running[i] == contents)
      return true;
  return false;
}

} // namespace

void __wrap_pdf_run_glyph(fz_context *ctx, pdf_document *doc, pdf_obj *resources,
                          fz_buffer *contents, fz_device *dev, fz_matrix ctm, void *gstate,
                          fz_default_colorspaces *default_cs) {
  if (!contents || running(contents) || t_running_count == max_glyph_nesting)
    return;
  t_running[t_running_count++] = contents;
  fz_try(ctx) __real_pdf_run_glyph(ctx, doc, resources, contents, dev, ctm, gstate, default_cs);
  fz_always(ctx)-- t_running_count;
  fz_catch(ctx) fz_rethrow(ctx);
}
