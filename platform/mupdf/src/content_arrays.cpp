// Wrapped lexing (linked with --wrap). Producers write operators into a TJ array
// ([(Grandes) 0.0 Tc -250 (ecoles)] TJ); the interpreter then fails the whole array and its text
// is lost. In an array of a content stream an operator has no meaning, so it is skipped there,
// as other readers skip it: the array keeps its strings and numbers and its text is read.
// MuPDF reports errors by longjmp: nothing here has a destructor.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "content_arrays.h"

extern "C" {
pdf_token __real_pdf_lex(fz_context *ctx, fz_stream *f, pdf_lexbuf *lexbuf);
pdf_token __wrap_pdf_lex(fz_context *ctx, fz_stream *f, pdf_lexbuf *lexbuf);
}

namespace folvex_platform::mupdf::detail {

// Content streams opened on this thread, the most recent last: forms and glyph procedures
// nest, and a stream is lexed only while it is open. Older ones fall out of the ring.
constexpr int content_ring = 16;
// Arrays nested deeper than this are broken input; operators in them are left to fail.
constexpr int max_array_depth = 64;

struct Lexed {
  fz_stream *stream = nullptr;
  int depth = 0; // arrays open in the stream
};

// Every token passes here, so the state is found without a call: the library is linked at
// start-up and its thread-local block is static (hidden, so that the linker writes the
// variables' own offsets for the initial-exec model).
struct LexState {
  Lexed ring[content_ring];
  int next = 0;
  Lexed *last = nullptr; // the entry found last: a stream is lexed token after token
};

__attribute__((visibility("hidden"))) thread_local LexState t_lex
    __attribute__((tls_model("initial-exec")));

namespace {

Lexed *content_entry(fz_stream *f) {
  LexState &state = t_lex;
  if (state.last && state.last->stream == f)
    return state.last;
  for (Lexed &l : state.ring) {
    if (l.stream == f) {
      state.last = &l;
      return &l;
    }
  }
  return nullptr;
}

} // namespace

void note_content_stream(fz_stream *stream) {
  if (!stream)
    return;
  if (Lexed *known = content_entry(stream)) {
    known->depth = 0;
    return;
  }
  LexState &state = t_lex;
  state.ring[state.next] = Lexed{stream, 0};
  state.next = (state.next + 1) % content_ring;
}

} // namespace folvex_platform::mupdf::detail

pdf_token __wrap_pdf_lex(fz_context *ctx, fz_stream *f, pdf_lexbuf *lexbuf) {
  using folvex_platform::mupdf::detail::content_entry;
  using folvex_platform::mupdf::detail::max_array_depth;
  pdf_token tok = __real_pdf_lex(ctx, f, lexbuf);
  auto *lexed = content_entry(f);
  if (!lexed)
    return tok;
  for (;;) {
    switch (tok) {
    case PDF_TOK_OPEN_ARRAY:
      if (lexed->depth < max_array_depth)
        ++lexed->depth;
      return tok;
    case PDF_TOK_CLOSE_ARRAY:
      if (lexed->depth > 0)
        --lexed->depth;
      return tok;
    case PDF_TOK_KEYWORD:
      if (lexed->depth == 0 || lexed->depth >= max_array_depth)
        return tok;
      tok = __real_pdf_lex(ctx, f, lexbuf); // skipped: the array goes on
      continue;
    case PDF_TOK_EOF:
    case PDF_TOK_ENDSTREAM:
    case PDF_TOK_ERROR:
      lexed->depth = 0;
      return tok;
    default:
      return tok;
    }
  }
}
