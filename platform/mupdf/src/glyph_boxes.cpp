// Wrapped glyph bounding (linked with --wrap). The interpreter's box of a glyph is its font's box
// of the glyph transformed by the glyph's matrix: each corner is (x·a + y·c) + e and
// (x·b + y·d) + f in single precision, the box the smallest and largest corner. Rounding an
// addition never reorders its results, so the box under a matrix with e and f is the box under
// the same matrix without them, moved by e and f, exactly. That box is remembered per font, glyph
// and a, b, c, d. Only plain boxes (finite, not inverted, not the infinite box) moved by finite,
// non-zero amounts are taken this way (a zero move could change the sign of a zero corner);
// everything else goes to the interpreter's own function.
// MuPDF reports errors by longjmp: nothing between the calls below has a destructor.
#include "glyph_boxes.h"

#include "held_fonts.h"
#include "rect_steps.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#ifdef FOLVEX_CHECK_BOUND_TEXT
#include <cstdio>
#include <cstdlib>
#endif

extern "C" {
fz_rect __real_fz_bound_glyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm);
fz_rect __wrap_fz_bound_glyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm);
fz_rect __real_fz_bound_text(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke,
                             fz_matrix ctm);
fz_rect __wrap_fz_bound_text(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke,
                             fz_matrix ctm);
}

namespace folvex_platform::mupdf::detail {

struct GlyphBoxScope::Table {
  static constexpr std::size_t size = 1024;  // direct-mapped; a page shows few distinct glyphs
  static constexpr int run_glyphs = 256;     // glyph numbers the current run keeps at hand
  static constexpr int max_fonts = 64;       // fonts held; glyphs of any further font are not kept
  struct Slot {  // read only where filled
    float m[4];     // a, b, c, d
    fz_font* font;
    int gid;
    bool plain;     // box is the glyph's box under a, b, c, d with no move
    fz_rect box;
  };
  fz_context* ctx;
  HeldFonts<fz_font, max_fonts> fonts;  // those that slots and the run name
  Slot slots[size];
  // The slots written since the table began, by bit: clearing them clears far less memory than
  // emptying every slot.
  std::uint64_t filled[size / 64];
  // The current run: one font under one a, b, c, d, as a line of text is shown; its glyphs'
  // plain boxes by glyph number, valid where seen holds the run's number (a glyph whose box is
  // not plain is looked up in the slots).
  fz_font* run_font;
  float run_m[4];
  std::uint32_t run;
  std::uint32_t seen[run_glyphs];
  fz_rect run_box[run_glyphs];
};

// The library is linked at start-up, never opened later, so its thread-local block is static.
// Hidden rather than internal: the linker gave internal initial-exec variables of this library
// the offsets of other variables of its thread-local block.
__attribute__((visibility("hidden"))) thread_local GlyphBoxScope::Table* t_table
    __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

bool finite(fz_rect r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Finite, not inverted and not the interpreter's infinite box.
bool plain(fz_rect r) {
  return finite(r) && r.x0 <= r.x1 && r.y0 <= r.y1 && !fz_is_infinite_rect(r);
}

#ifdef FOLVEX_CHECK_BOUND_TEXT
// Built with FOLVEX_CHECK_BOUND_TEXT defined, every box taken here is compared bit for bit with
// the interpreter's own, and the first difference stops the program.
void same_or_abort(const char* what, fz_rect real, fz_rect ours) {
  if (std::memcmp(&real, &ours, sizeof ours) == 0) return;
  std::fprintf(stderr, "%s box %a %a %a %a, interpreter's %a %a %a %a\n", what, ours.x0, ours.y0,
               ours.x1, ours.y1, real.x0, real.y0, real.x1, real.y1);
  std::abort();
}
#endif

// A move the box may take, both amounts at once: finite (x - x is zero for a finite x only) and
// not zero.
Test movable_test(Corner by) { return (by - by == Corner{}) & (by != Corner{}); }

bool movable(Corner by) { return both(movable_test(by)); }

// Whether a held box b, moved by `by`, is the interpreter's (movable) and plain. It is neither
// inverted nor NaN, as the box it was moved from (rounding keeps the order of two sums with the
// same addend), so only its x0 is tested against the infinite box's.
bool plain_move(const Corners& b, Corner by) {
  return both(movable_test(by) & not_infinite_x0(b));
}

Corner move_of(const fz_matrix& trm) { return Corner{trm.e, trm.f}; }

fz_rect moved(const fz_rect& r, Corner by) {
  const Corners c = corners_of(r);
  return rect_of({c.low + by, c.high + by});
}

std::size_t slot_of(const fz_font* font, int gid, const float (&m)[4]) {
  std::uint64_t ab, cd;
  std::memcpy(&ab, &m[0], 8);
  std::memcpy(&cd, &m[2], 8);
  std::uint64_t h = (reinterpret_cast<std::uintptr_t>(font) >> 4) ^ static_cast<std::uint32_t>(gid);
  h = (h ^ ab) * 0x9E3779B97F4A7C15ull;
  h = (h ^ (h >> 29) ^ cd) * 0xBF58476D1CE4E5B9ull;
  return static_cast<std::size_t>(h ^ (h >> 32)) & (GlyphBoxScope::Table::size - 1);
}

}  // namespace

GlyphBoxScope::GlyphBoxScope(fz_context* ctx) : table_(nullptr), outer_(t_table) {
  // No slot filled, no current run and no glyph seen in one; the rest is read only once written.
  auto table = std::make_unique_for_overwrite<Table>();
  table->ctx = ctx;
  table->fonts.count = 0;
  std::memset(table->filled, 0, sizeof table->filled);
  table->run_font = nullptr;
  table->run = 0;
  std::memset(table->seen, 0, sizeof table->seen);
  table_ = table.release();
  t_table = table_;
}

GlyphBoxScope::~GlyphBoxScope() {
  std::unique_ptr<Table> table(table_);
  table->fonts.drop_all(table->ctx, fz_drop_font);
  t_table = outer_;
}

namespace {

struct Boxed {
  bool plain;
  fz_rect box;  // under a, b, c, d with no move
};

// The glyph's box under a, b, c, d (m) with no move, and whether it is plain; not plain, and
// not kept, for a font the table has no room to hold.
Boxed box_of(GlyphBoxScope::Table* t, fz_context* ctx, fz_font* font, int gid,
             const float (&m)[4]) {
  using Table = GlyphBoxScope::Table;
  if (font != t->run_font || std::memcmp(m, t->run_m, sizeof m) != 0) {
    if (font != t->run_font && !t->fonts.hold(ctx, font, fz_keep_font)) {
      return Boxed{false, fz_empty_rect};
    }
    t->run_font = font;
    std::memcpy(t->run_m, m, sizeof m);
    if (++t->run == 0) {
      std::memset(t->seen, 0, sizeof t->seen);
      t->run = 1;
    }
  }
  const bool at_hand = gid >= 0 && gid < Table::run_glyphs;
  if (at_hand && t->seen[gid] == t->run) return Boxed{true, t->run_box[gid]};
  const std::size_t index = slot_of(font, gid, m);
  Table::Slot& s = t->slots[index];
  std::uint64_t& filled = t->filled[index / 64];
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  if (!(filled & bit) || s.font != font || s.gid != gid || std::memcmp(s.m, m, sizeof m) != 0) {
    // The font's own box of the glyph (under the identity) must be plain too, or the
    // interpreter's transform treats it apart.
    const fz_rect own = __real_fz_bound_glyph(ctx, font, gid, fz_identity);
    const fz_rect box =
        __real_fz_bound_glyph(ctx, font, gid, fz_make_matrix(m[0], m[1], m[2], m[3], 0, 0));
    filled |= bit;
    s.font = font;  // held by the table, as the run's font is
    s.gid = gid;
    std::memcpy(s.m, m, sizeof m);
    s.plain = plain(own) && plain(box);
    s.box = box;
  }
  if (at_hand && s.plain) {
    t->seen[gid] = t->run;
    t->run_box[gid] = s.box;
  }
  return Boxed{s.plain, s.box};
}

// The glyph's box as the interpreter's fz_bound_glyph gives it; the table is this thread's.
// A finite box moved by finite amounts rounds as the interpreter's corners do, overflow included.
fz_rect bound_glyph(GlyphBoxScope::Table* table, fz_context* ctx, fz_font* font, int gid,
                    const fz_matrix& trm) {
  const Corner by = move_of(trm);
  if (!font || !movable(by)) return __real_fz_bound_glyph(ctx, font, gid, trm);
  const float m[4] = {trm.a, trm.b, trm.c, trm.d};
  const Boxed b = box_of(table, ctx, font, gid, m);
  if (!b.plain) return __real_fz_bound_glyph(ctx, font, gid, trm);
  const fz_rect r = moved(b.box, by);
#ifdef FOLVEX_CHECK_BOUND_TEXT
  same_or_abort("glyph", __real_fz_bound_glyph(ctx, font, gid, trm), r);
#endif
  return r;
}

// The box bound_glyph gives for a glyph the current run holds with a plain box, moved by
// amounts it may take (so neither inverted nor NaN); false, and nothing changed, otherwise.
// The matrix's a, b, c, d are compared where they are, as the four floats that start it.
static_assert(offsetof(fz_matrix, d) == 3 * sizeof(float));
bool held_box(const GlyphBoxScope::Table* t, fz_context* ctx, fz_font* font, int gid,
              const fz_matrix& trm, fz_rect* out) {
  using Table = GlyphBoxScope::Table;
  if (!font || font != t->run_font || gid < 0 || gid >= Table::run_glyphs ||
      t->seen[gid] != t->run || std::memcmp(&trm, t->run_m, sizeof t->run_m) != 0 ||
      !movable(move_of(trm))) {
    return false;
  }
  *out = moved(t->run_box[gid], move_of(trm));
#ifdef FOLVEX_CHECK_BOUND_TEXT
  same_or_abort("glyph", __real_fz_bound_glyph(ctx, font, gid, trm), *out);
#else
  (void)ctx;
#endif
  return true;
}

}  // namespace

}  // namespace folvex_platform::mupdf::detail

fz_rect __wrap_fz_bound_glyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm) {
  using namespace folvex_platform::mupdf::detail;
  GlyphBoxScope::Table* table = t_table;
  if (!table || table->ctx != ctx) return __real_fz_bound_glyph(ctx, font, gid, trm);
  fz_rect r;
  return held_box(table, ctx, font, gid, trm, &r) ? r : bound_glyph(table, ctx, font, gid, trm);
}

// fz_bound_text, the same steps: each glyph's matrix is the span's with the glyph's position,
// concatenated with ctm (single precision, products summed left to right); the boxes are united;
// a box that is not empty is widened for the stroke and then by one unit all round.
fz_rect __wrap_fz_bound_text(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke,
                             fz_matrix ctm) {
  using namespace folvex_platform::mupdf::detail;
  GlyphBoxScope::Table* table = t_table;
  if (!table || table->ctx != ctx || !text) return __real_fz_bound_text(ctx, text, stroke, ctm);
  fz_rect bbox = fz_empty_rect;
  for (const fz_text_span* span = text->head; span; span = span->next) {
    if (span->len <= 0) continue;
    const fz_matrix& t = span->trm;
    fz_matrix trm;
    trm.a = t.a * ctm.a + t.b * ctm.c;
    trm.b = t.a * ctm.b + t.b * ctm.d;
    trm.c = t.c * ctm.a + t.d * ctm.c;
    trm.d = t.c * ctm.b + t.d * ctm.d;
    const float m[4] = {trm.a, trm.b, trm.c, trm.d};
    // Whether the current run is this span's font under its matrix; only a glyph bounded the
    // long way below can change the run.
    const auto run_is_span = [&] {
      return span->font && span->font == table->run_font &&
             std::memcmp(m, table->run_m, sizeof m) == 0;
    };
    bool in_run = run_is_span();
    // The glyph's position and its box's corners are worked out x and y side by side, and the
    // box so far is kept as its corners.
    const Corner per_x = {ctm.a, ctm.b}, per_y = {ctm.c, ctm.d}, origin = {ctm.e, ctm.f};
    const auto position = [&](const fz_text_item& it) {
      return Corner{it.x, it.x} * per_x + Corner{it.y, it.y} * per_y + origin;
    };
    Corners box = corners_of(bbox);
    // Whether box is plain, and so unites with a plain box by their edges alone; it stays so.
    bool box_plain = plain_one(box);
    const fz_text_item* const items = span->items;
    const int len = span->len;
    int i = 0;
    while (i < len) {
      // The glyphs the current run holds, one after another, with no call among them: the test
      // is held_box's, with the font and matrix compared once for the span.
      if (in_run) {
        const std::uint32_t run = table->run;
        for (; i < len; ++i) {
          const int gid = items[i].gid;
          if (gid < 0) continue;
          if (gid >= GlyphBoxScope::Table::run_glyphs || table->seen[gid] != run) break;
          const Corner at = position(items[i]);
          const Corners b = corners_of(moved(table->run_box[gid], at));
          if (!__builtin_expect(plain_move(b, at), 1)) break;
#ifdef FOLVEX_CHECK_BOUND_TEXT
          trm.e = at[0];
          trm.f = at[1];
          same_or_abort("glyph", __real_fz_bound_glyph(ctx, span->font, gid, trm), rect_of(b));
#endif
          if (__builtin_expect(box_plain, 1)) {
            box = edges(box, b);
          } else {
            box = corners_of(unite(rect_of(box), rect_of(b)));
            box_plain = plain_one(box);
          }
        }
        if (i == len) break;
      }
      // Any other glyph is bounded the long way, which may start another run.
      const fz_text_item& it = items[i++];
      if (it.gid < 0) continue;
      const Corner at = position(it);
      trm.e = at[0];
      trm.f = at[1];
      box = corners_of(unite(rect_of(box), bound_glyph(table, ctx, span->font, it.gid, trm)));
      box_plain = plain_one(box);
      in_run = run_is_span();
    }
    bbox = rect_of(box);
  }
  if (!fz_is_empty_rect(bbox)) {
    if (stroke) bbox = fz_adjust_rect_for_stroke(ctx, bbox, stroke, ctm);
    bbox.x0 -= 1;
    bbox.y0 -= 1;
    bbox.x1 += 1;
    bbox.y1 += 1;
  }
#ifdef FOLVEX_CHECK_BOUND_TEXT
  same_or_abort("text", __real_fz_bound_text(ctx, text, stroke, ctm), bbox);
#endif
  return bbox;
}
