// Wrapped ToUnicode loading (linked with --wrap). The interpreter drops every ToUnicode entry
// whose code lies outside the map's declared code space ranges, and producers often declare too
// narrow a space (<00> <7F> for a font that uses the upper half): its Ł, ł and ć read as nothing
// or as the codes' Latin-1 letters. A ToUnicode map is only looked up, never used to split
// bytes into codes, so it is read with every one- and two-byte code declared as well; a map
// that cannot be read so is read as it is.
// MuPDF reports errors by longjmp: nothing here has a destructor.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>

extern "C" {
void __real_pdf_load_to_unicode(fz_context* ctx, pdf_document* doc, pdf_font_desc* font,
                                const char** strings, char* collection, pdf_obj* cmapstm);
void __wrap_pdf_load_to_unicode(fz_context* ctx, pdf_document* doc, pdf_font_desc* font,
                                const char** strings, char* collection, pdf_obj* cmapstm);
pdf_cmap* __real_pdf_load_embedded_cmap(fz_context* ctx, pdf_document* doc, pdf_obj* ref);
pdf_cmap* __wrap_pdf_load_embedded_cmap(fz_context* ctx, pdf_document* doc, pdf_obj* ref);
}

namespace {

// Set while a ToUnicode map is being loaded on this thread.
thread_local int t_to_unicode_depth = 0;

constexpr char widened[] = " <00> <FF> <0000> <FFFF> ";
constexpr char codespace_end[] = "endcodespacerange";

// Where the first code space section ends in the map's text; null when it has none.
const unsigned char* find_codespace_end(const unsigned char* data, std::size_t size) {
  const std::size_t n = sizeof codespace_end - 1;
  for (std::size_t i = 0; i + n <= size; ++i)
    if (data[i] == 'e' && std::memcmp(data + i, codespace_end, n) == 0) return data + i;
  return nullptr;
}

// The map read from its text with the full one- and two-byte code spaces added; null when the
// text has no code space section.
pdf_cmap* load_widened(fz_context* ctx, pdf_obj* ref) {
  fz_buffer* volatile text = pdf_load_stream(ctx, ref);
  fz_buffer* volatile wide = nullptr;
  fz_stream* volatile stream = nullptr;
  pdf_cmap* volatile cmap = nullptr;
  fz_try(ctx) {
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, text, &data);
    const unsigned char* at = find_codespace_end(data, size);
    if (at) {
      const std::size_t head = static_cast<std::size_t>(at - data);
      wide = fz_new_buffer(ctx, size + sizeof widened);
      fz_append_data(ctx, wide, data, head);
      fz_append_string(ctx, wide, widened);
      fz_append_data(ctx, wide, at, size - head);
      stream = fz_open_buffer(ctx, wide);
      cmap = pdf_load_cmap(ctx, stream);
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stream);
    fz_drop_buffer(ctx, wide);
    fz_drop_buffer(ctx, text);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return cmap;
}

}  // namespace

void __wrap_pdf_load_to_unicode(fz_context* ctx, pdf_document* doc, pdf_font_desc* font,
                                const char** strings, char* collection, pdf_obj* cmapstm) {
  ++t_to_unicode_depth;
  fz_try(ctx) __real_pdf_load_to_unicode(ctx, doc, font, strings, collection, cmapstm);
  fz_always(ctx) --t_to_unicode_depth;
  fz_catch(ctx) fz_rethrow(ctx);
}

pdf_cmap* __wrap_pdf_load_embedded_cmap(fz_context* ctx, pdf_document* doc, pdf_obj* ref) {
  if (t_to_unicode_depth == 0 || !pdf_is_stream(ctx, ref))
    return __real_pdf_load_embedded_cmap(ctx, doc, ref);
  pdf_cmap* volatile cmap = nullptr;
  fz_try(ctx) cmap = load_widened(ctx, ref);
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_ABORT || fz_caught(ctx) == FZ_ERROR_TRYLATER) fz_rethrow(ctx);
    cmap = nullptr;
  }
  return cmap ? cmap : __real_pdf_load_embedded_cmap(ctx, doc, ref);
}
