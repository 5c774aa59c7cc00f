// Wrapped run processors (linked with --wrap). Marked content carrying /ActualText says what its
// glyphs read as: a ligature drawn from pieces, a shaped run, a word set in an image font. The
// interpreter draws such glyphs as they are but reads them as the replacement text: the first
// glyph painted inside the outermost such span carries the whole text and the others carry the
// continuation mark, so that page text joins their boxes onto it.
// MuPDF reports errors by longjmp: what lives across an interpreter call has no destructor to
// skip, and every table here is left consistent before such a call.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "marked_text.h"

extern "C" {
pdf_processor* __real_pdf_new_run_processor(fz_context* ctx, fz_device* dev, fz_matrix ctm,
                                            const char* usage, pdf_gstate* gstate,
                                            fz_default_colorspaces* default_cs,
                                            fz_cookie* cookie);
pdf_processor* __wrap_pdf_new_run_processor(fz_context* ctx, fz_device* dev, fz_matrix ctm,
                                            const char* usage, pdf_gstate* gstate,
                                            fz_default_colorspaces* default_cs,
                                            fz_cookie* cookie);
void __real_pdf_drop_processor(fz_context* ctx, pdf_processor* proc);
void __wrap_pdf_drop_processor(fz_context* ctx, pdf_processor* proc);
}

namespace folvex_platform::mupdf::detail {

namespace {

using Bdc = void (*)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*);
using Bmc = void (*)(fz_context*, pdf_processor*, const char*);
using Emc = void (*)(fz_context*, pdf_processor*);
using Tj = void (*)(fz_context*, pdf_processor*, char*, std::size_t);
using TJ = void (*)(fz_context*, pdf_processor*, pdf_obj*);
using Squote = void (*)(fz_context*, pdf_processor*, char*, std::size_t);
using Dquote = void (*)(fz_context*, pdf_processor*, float, float, char*, std::size_t);

// The run processor's own operators; every run processor has the same ones.
std::atomic<Bdc> real_bdc{nullptr};
std::atomic<Bmc> real_bmc{nullptr};
std::atomic<Emc> real_emc{nullptr};
std::atomic<Tj> real_tj{nullptr};
std::atomic<TJ> real_TJ{nullptr};
std::atomic<Squote> real_squote{nullptr};
std::atomic<Dquote> real_dquote{nullptr};

// Marked-content nesting deeper than this is not followed for replacement text: broken input.
constexpr std::size_t max_marked_depth = 4096;
// Replacement texts longer than this are cut: no span of glyphs reads as more.
constexpr std::size_t max_actual_text = 65536;

// The marked content of one processor: a flag per open span (true: it opened the replacement
// text), the text and whether a glyph has already carried it.
struct Marks {
  pdf_processor* proc = nullptr;
  std::vector<bool> spans;
  std::u32string text;
  std::size_t open_at = 0;  // index in spans of the span that opened the text, + 1; 0: none
  bool carried = false;
};

thread_local std::vector<Marks> t_marks;

}  // namespace

// Read for every glyph, so found without a call: the library is linked at start-up and its
// thread-local block is static (hidden, so that the linker writes the variables' own offsets for
// the initial-exec model). The processor whose show operator runs on this thread now (null:
// none), and how many processors t_marks follows.
__attribute__((visibility("hidden"))) thread_local pdf_processor* t_showing
    __attribute__((tls_model("initial-exec"))) = nullptr;
constinit thread_local std::size_t t_marks_held __attribute__((tls_model("initial-exec"))) = 0;

namespace {

Marks* marks_of(pdf_processor* proc) {
  for (Marks& m : t_marks)
    if (m.proc == proc) return &m;
  return nullptr;
}

void forget(pdf_processor* proc) {
  std::erase_if(t_marks, [&](const Marks& m) { return m.proc == proc; });
  t_marks_held = t_marks.size();
}

std::u32string decode_utf8(const char* s) {
  std::u32string out;
  for (const char* p = s; *p && out.size() < max_actual_text;) {
    int c = 0;
    p += fz_chartorune(&c, p);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

// The span's replacement text, when its properties carry one.
bool actual_text(fz_context* ctx, pdf_obj* properties, std::u32string* out) {
  volatile bool found = false;
  fz_try(ctx) {
    pdf_obj* at = pdf_dict_get(ctx, properties, PDF_NAME(ActualText));
    if (pdf_is_string(ctx, at)) {
      const char* utf8 = pdf_to_text_string(ctx, at);
      found = true;
      try {
        *out = decode_utf8(utf8);
      } catch (...) {
        found = false;
      }
    }
  }
  fz_catch(ctx) found = false;
  return found;
}

void open_span(fz_context* ctx, pdf_processor* proc, pdf_obj* properties) {
  std::u32string text;
  const bool has = properties && actual_text(ctx, properties, &text);
  try {
    Marks* m = marks_of(proc);
    if (!m) {
      if (!has) return;  // plain marked content: nothing to follow until a span has text
      m = &t_marks.emplace_back();
      m->proc = proc;
      t_marks_held = t_marks.size();
    }
    if (m->spans.size() >= max_marked_depth) return;
    const bool opens = has && m->open_at == 0;  // the outermost text wins over nested ones
    m->spans.push_back(opens);
    if (opens) {
      m->text = std::move(text);
      m->open_at = m->spans.size();
      m->carried = false;
    }
  } catch (...) {
  }
}

void close_span(pdf_processor* proc) {
  Marks* m = marks_of(proc);
  if (!m || m->spans.empty()) return;
  if (m->spans.size() == m->open_at) {
    m->open_at = 0;
    m->text.clear();
  }
  m->spans.pop_back();
  if (m->spans.empty()) forget(proc);
}

void w_bdc(fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked) {
  open_span(ctx, proc, cooked);
  real_bdc.load()(ctx, proc, tag, raw, cooked);
}
void w_bmc(fz_context* ctx, pdf_processor* proc, const char* tag) {
  open_span(ctx, proc, nullptr);
  real_bmc.load()(ctx, proc, tag);
}
void w_emc(fz_context* ctx, pdf_processor* proc) {
  close_span(proc);
  real_emc.load()(ctx, proc);
}

// Each show operator names its processor for the glyphs it adds; a nested run (a Type 3 glyph
// loaded on first use) names its own and hands back. After an error unwinds past the hand-back
// the next show operator names its processor again.
template <auto& real, typename... Args>
void show(fz_context* ctx, pdf_processor* proc, Args... args) {
  pdf_processor* outer = t_showing;
  t_showing = proc;
  real.load()(ctx, proc, args...);
  t_showing = outer;
}

}  // namespace

GlyphText marked_glyph_text(int gid, int unicode) {
  if (!t_showing || t_marks_held == 0) return {unicode, nullptr};
  Marks* m = marks_of(t_showing);
  if (!m || m->open_at == 0) return {unicode, nullptr};
  if (gid < 0) return {skip_glyph, nullptr};  // the glyph's own further characters
  if (m->carried) return {continuation_mark, nullptr};
  m->carried = true;
  if (m->text.empty()) return {-1, nullptr};
  return {static_cast<int>(m->text[0]), &m->text};
}

}  // namespace folvex_platform::mupdf::detail

using namespace folvex_platform::mupdf::detail;

pdf_processor* __wrap_pdf_new_run_processor(fz_context* ctx, fz_device* dev, fz_matrix ctm,
                                            const char* usage, pdf_gstate* gstate,
                                            fz_default_colorspaces* default_cs,
                                            fz_cookie* cookie) {
  pdf_processor* proc =
      __real_pdf_new_run_processor(ctx, dev, ctm, usage, gstate, default_cs, cookie);
  if (!proc || !proc->op_BDC || !proc->op_BMC || !proc->op_EMC || !proc->op_Tj || !proc->op_TJ ||
      !proc->op_squote || !proc->op_dquote)
    return proc;
  real_bdc.store(proc->op_BDC);
  real_bmc.store(proc->op_BMC);
  real_emc.store(proc->op_EMC);
  real_tj.store(proc->op_Tj);
  real_TJ.store(proc->op_TJ);
  real_squote.store(proc->op_squote);
  real_dquote.store(proc->op_dquote);
  proc->op_BDC = w_bdc;
  proc->op_BMC = w_bmc;
  proc->op_EMC = w_emc;
  proc->op_Tj = show<real_tj, char*, std::size_t>;
  proc->op_TJ = show<real_TJ, pdf_obj*>;
  proc->op_squote = show<real_squote, char*, std::size_t>;
  proc->op_dquote = show<real_dquote, float, float, char*, std::size_t>;
  return proc;
}

void __wrap_pdf_drop_processor(fz_context* ctx, pdf_processor* proc) {
  if (proc && t_marks_held != 0) forget(proc);
  if (t_showing == proc) t_showing = nullptr;
  __real_pdf_drop_processor(ctx, proc);
}
