// Wrapped width look-up (linked with --wrap). The interpreter's answer depends only on the font's
// width table and the code, and a loaded font's table no longer changes; a remembered answer is
// used only while the font still holds the same table of the same length. The fonts named here
// are held, so none of them can be freed and another take its place meanwhile.
// MuPDF reports errors by longjmp: nothing between the calls below has a destructor.
#include "glyph_widths.h"

#include "held_fonts.h"

#include <cstdint>
#include <memory>

#include <mupdf/pdf.h>

extern "C" {
pdf_hmtx __real_pdf_lookup_hmtx(fz_context* ctx, pdf_font_desc* font, int cid);
pdf_hmtx __wrap_pdf_lookup_hmtx(fz_context* ctx, pdf_font_desc* font, int cid);
}

namespace folvex_platform::mupdf::detail {

struct GlyphWidthScope::Table {
  static constexpr std::size_t size = 1024;  // direct-mapped; a page shows few distinct codes
  static constexpr int max_fonts = 64;       // fonts held; codes of any further font are not kept
  struct Slot {
    pdf_font_desc* font;  // held by the table; null: empty
    const pdf_hmtx* ranges;
    int ranges_len;
    int cid;
    pdf_hmtx width;
  };
  fz_context* ctx;
  Slot slots[size];
  HeldFonts<pdf_font_desc, max_fonts> fonts;  // those that slots name
};

// The library is linked at start-up, never opened later, so its thread-local block is static.
// Hidden rather than internal: the linker gave internal initial-exec variables of this library
// the offsets of other variables of its thread-local block.
__attribute__((visibility("hidden"))) thread_local GlyphWidthScope::Table* t_widths
    __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

std::size_t slot_of(const pdf_font_desc* font, int cid) {
  std::uint64_t h = (reinterpret_cast<std::uintptr_t>(font) >> 4) ^
                    (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cid)) << 20);
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 54) & (GlyphWidthScope::Table::size - 1);
}

// The interpreter's answer for a code the slot does not hold, remembered there. Apart from the
// look-up of a remembered answer, so that the look-up sets up nothing it does not use.
__attribute__((noinline)) pdf_hmtx remember(GlyphWidthScope::Table& table,
                                            GlyphWidthScope::Table::Slot& s, fz_context* ctx,
                                            pdf_font_desc* font, int cid) {
  const pdf_hmtx width = __real_pdf_lookup_hmtx(ctx, font, cid);
  if (s.font != font) {
    if (!table.fonts.hold(ctx, font, pdf_keep_font)) return width;
    s.font = font;
  }
  s.ranges = font->hmtx;
  s.ranges_len = font->hmtx_len;
  s.cid = cid;
  s.width = width;
  return width;
}

}  // namespace

GlyphWidthScope::GlyphWidthScope(fz_context* ctx) : table_(nullptr), outer_(t_widths) {
  // Empty slots; the rest of a slot is read only once written.
  auto table = std::make_unique_for_overwrite<Table>();
  table->ctx = ctx;
  table->fonts.count = 0;
  for (Table::Slot& s : table->slots) s.font = nullptr;
  table_ = table.release();
  t_widths = table_;
}

GlyphWidthScope::~GlyphWidthScope() {
  std::unique_ptr<Table> table(table_);
  table->fonts.drop_all(table->ctx, pdf_drop_font);
  t_widths = outer_;
}

}  // namespace folvex_platform::mupdf::detail

pdf_hmtx __wrap_pdf_lookup_hmtx(fz_context* ctx, pdf_font_desc* font, int cid) {
  using folvex_platform::mupdf::detail::GlyphWidthScope;
  using folvex_platform::mupdf::detail::t_widths;
  GlyphWidthScope::Table* table = t_widths;
  if (!table || table->ctx != ctx || !font) return __real_pdf_lookup_hmtx(ctx, font, cid);
  GlyphWidthScope::Table::Slot& s = table->slots[folvex_platform::mupdf::detail::slot_of(font, cid)];
  if (s.font == font && s.cid == cid && s.ranges == font->hmtx && s.ranges_len == font->hmtx_len)
    return s.width;
  return folvex_platform::mupdf::detail::remember(*table, s, ctx, font, cid);
}
