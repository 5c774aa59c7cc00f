// Glyph capture: one record per painted glyph, boxed from the font's advance and a fixed em.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/render/raster/raster.h"
#include "folvex/render/text/text.h"
#include "folvex/render/text/text_query.h"

namespace folvex_render::text {

namespace {

using folvex_platform::mupdf::Matrix;
using folvex_platform::mupdf::PaintedGlyph;
using folvex_platform::mupdf::PaintedSpan;

constexpr double em_descent = -200.0, em_ascent = 800.0;  // glyph space, thousandths of an em
constexpr double min_outline_advance = 500.0;
constexpr double type3_default_advance = 600.0;
// Widths a document gives its glyphs, at most, in thousandths of an em: wider is a broken table.
constexpr double max_document_width = 32767.0;
// Room made in advance for a page's glyphs, at most: a page with more grows its list as it goes.
constexpr std::size_t max_expected_glyphs = std::size_t{1} << 16;
// The room for glyphs a thread keeps for its next page, at most (some 3.5 MiB): more is given
// back after the page that needed it.
constexpr std::size_t max_kept_glyphs = std::size_t{1} << 15;

// A point's x and y in one register, worked on side by side: each by the same steps in the same
// order as alone, so to the same bits.
using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// No-break, typographic and ideographic spaces separate words like a space and are copied and
// searched as one.
bool is_space_like(char32_t c) {
  return c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x3000;
}

using folvex_cos::utf8::append;

// The glyph's text in UTF-8 over what `own` held. Out of line: most glyphs are one ASCII byte,
// written in place without it.
[[gnu::noinline]] void write_text(std::string& own, std::u32string_view text) {
  own.clear();
  // The Latin ligatures are read, searched and copied as their letters, as other readers do.
  for (char32_t c : text) {
    const std::u32string_view letters = ligature_letters(c);
    if (letters.empty()) {
      append(own, is_space_like(c) ? U' ' : c);
    } else {
      for (char32_t l : letters) own.push_back(static_cast<char>(l));
    }
  }
}

// A glyph without text joins the glyph before it only when it starts within this share of its
// height from that glyph's end: farther away it is not inside the same word.
constexpr double adjacent_gap = 0.25;

// Tab, line feed and the other white-space controls separate what is on either side.
bool is_break_control(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x09 && c <= 0x0D; });
}

std::string number(double v) {
  std::string s = fmt::format("{}", v);
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string matrix_text(const Matrix& m) {
  return fmt::format("[{}, {}, {}, {}, {}, {}]", number(m.a), number(m.b), number(m.c),
                     number(m.d), number(m.e), number(m.f));
}

std::string quoted(std::u32string_view text) {
  std::string out = "\"";
  for (char32_t c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (is_control(c)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      append(out, c);
    }
  }
  out.push_back('"');
  return out;
}

// A point worked out in double precision, stored as the glyph records hold it.
Point point_of(Pair p) {
  const FloatPair f = __builtin_convertvector(p, FloatPair);
  return Point{f[0], f[1]};
}

// The smaller and the larger of accumulated extremes and new values, coordinate by coordinate,
// as fmin and fmax give them when the extreme is not NaN (a NaN value leaves it; of two equal
// zeros it stays); a NaN extreme stays.
Pair lower(Pair extreme, Pair v) { return v < extreme ? v : extreme; }
Pair upper(Pair extreme, Pair v) { return v > extreme ? v : extreme; }

// Length of a direction; hypot itself unless one component is zero, where it is exact anyway.
double length(double dx, double dy) {
  if (dy == 0) return std::fabs(dx);
  if (dx == 0) return std::fabs(dy);
  return std::hypot(dx, dy);
}

}  // namespace

TextDevice::TextDevice(std::size_t expected_glyphs)
    : debug_(std::getenv("FOLVEX_TEXT_DEBUG") != nullptr) {
  glyphs_.reserve(expected_glyphs);
  begin_span(PaintedSpan{});
}

TextDevice::TextDevice(std::vector<CapturedGlyph> room, std::size_t expected_glyphs)
    : glyphs_(std::move(room)), debug_(std::getenv("FOLVEX_TEXT_DEBUG") != nullptr) {
  glyphs_.reserve(expected_glyphs);
  begin_span(PaintedSpan{});
}

void TextDevice::begin_span(const PaintedSpan& span) {
  SpanFacts& f = span_;
  f.span = span;
  const Matrix& g = span.glyph_transform;
  const Matrix& t = span.transform;
  // Each row's two entries side by side: a = g.a·t.a + g.b·t.c beside b = g.a·t.b + g.b·t.d.
  const Pair ta = {t.a, t.b}, tc = {t.c, t.d};
  const Pair per_x = g.a * ta + g.b * tc, per_y = g.c * ta + g.d * tc;
  f.a = per_x[0];
  f.b = per_x[1];
  f.c = per_y[0];
  f.d = per_y[1];
  const double xx = f.a, xy = f.b, yx = f.c, yy = f.d;
  const bool vertical = span.vertical;
  const double dx = vertical ? -yx : xx, dy = vertical ? -yy : xy;
  // Glyph-space corners; the edge from the first to the second runs along the writing direction.
  // A corner is 0 or the advance along, exactly (an advance is always positive and finite).
  const bool own_extent = span.type3_ascent > span.type3_descent;
  const double descent = own_extent ? span.type3_descent : em_descent;
  const double ascent = own_extent ? span.type3_ascent : em_ascent;
  const double heights[4] = {vertical ? ascent : descent, descent, vertical ? descent : ascent,
                             ascent};
  const Pair zero = per_x * 0.0;
  f.along_zero[0] = zero[0];
  f.along_zero[1] = zero[1];
  for (int i = 0; i < 4; ++i) {
    const Pair across = per_y * heights[i];
    f.across[i][0] = across[0];
    f.across[i][1] = across[1];
  }
  CapturedGlyph probe;
  if (std::fabs(dx) >= std::fabs(dy)) {
    probe.direction_class = dx >= 0 ? 0 : 2;
  } else {
    probe.direction_class = dy > 0 ? 1 : 3;
  }
  f.length = length(dx, dy);
  if (std::isfinite(f.length) && f.length > 0) {
    probe.dir_x = dx / f.length;
    probe.dir_y = dy / f.length;
  }
  f.direction_class = probe.direction_class;
  f.dir_x = probe.dir_x;
  f.dir_y = probe.dir_y;
  f.dir = Point{static_cast<float>(f.dir_x), static_cast<float>(f.dir_y)};
  f.rightward = reads_rightward(probe);
  f.reaches = !span.type3 && !vertical;
}

bool TextDevice::box(const SpanFacts& f, const PaintedGlyph& glyph, CapturedGlyph& out) {
  const PaintedSpan& span = f.span;
  double w = 0;
  if (span.type3) {
    float a = static_cast<float>(glyph.advance);
    w = (std::isfinite(a) && a > 0.0f) ? a : type3_default_advance;
  } else if (std::isfinite(glyph.advance) && glyph.advance > 0) {
    w = glyph.advance;
  } else {
    // Of a finite width, the larger is what fmax gives, without its call.
    w = std::isfinite(glyph.outline_width) ? std::max(glyph.outline_width, min_outline_advance)
                                           : min_outline_advance;
  }

  // Corner by corner, from values held in registers: a table of the corners on the stack was read
  // back in pairs, a stall on every glyph, and a helper the compiler kept out of line spilled the
  // extremes to the stack at every corner. A corner's x and y are worked out side by side, by the
  // steps of origin + x axis · along + y axis · height, the products the span shares made once.
  const Matrix& t = span.transform;
  const Pair origin = glyph.x * Pair{t.a, t.b} + glyph.y * Pair{t.c, t.d} + Pair{t.e, t.f};
  const Pair at_zero = origin + Pair{f.along_zero[0], f.along_zero[1]};
  const Pair at_w = origin + Pair{f.a, f.b} * w;
  const Pair p0 = at_zero + Pair{f.across[0][0], f.across[0][1]};
  const Pair p1 = (span.vertical ? at_zero : at_w) + Pair{f.across[1][0], f.across[1][1]};
  const Pair p2 = at_w + Pair{f.across[2][0], f.across[2][1]};
  const Pair p3 = (span.vertical ? at_w : at_zero) + Pair{f.across[3][0], f.across[3][1]};
  out.glyph.quad[0] = point_of(p0);
  out.glyph.quad[1] = point_of(p1);
  out.glyph.quad[2] = point_of(p2);
  out.glyph.quad[3] = point_of(p3);
  // From the first corner on: where its coordinate is NaN, so is another corner's or one is
  // infinite, and the box is refused below as it would be from infinite extremes.
  const Pair low = lower(lower(lower(p0, p1), p2), p3);
  const Pair high = upper(upper(upper(p0, p1), p2), p3);
  // Every extreme finite and the extents at most the limit, both coordinates at once: the extent
  // is NaN or infinite where an extreme is NaN or infinite.
  const Pair extent = high - low;
  const auto fits = extent <= max_glyph_extent;
  if (!(fits & __builtin_shufflevector(fits, fits, 1, 0))[0]) return false;
  const double x0 = low[0], y0 = low[1], x1 = high[0], y1 = high[1];
  out.glyph.rect = Rect{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                        static_cast<float>(y1)};
  out.direction_class = f.direction_class;
  out.dir_x = f.dir_x;
  out.dir_y = f.dir_y;
  out.glyph.dir = f.dir;
  out.reach = 0;
  if (f.reaches && glyph.document_width > w && glyph.document_width <= max_document_width) {
    const float reach = static_cast<float>((glyph.document_width - w) * f.length);
    if (std::isfinite(reach) && reach < max_glyph_extent) out.reach = reach;
  }
  return true;
}

void TextDevice::describe(const char* what, const PaintedGlyph& glyph) const {
  const Matrix& t = span_.span.transform;
  const Pair origin = glyph.x * Pair{t.a, t.b} + glyph.y * Pair{t.c, t.d} + Pair{t.e, t.f};
  const Matrix m{span_.a, span_.b, span_.c, span_.d, origin[0], origin[1]};
  const char* kind = span_.span.type3 ? "t3" : "ol";
  if (!what) {
    Matrix g = span_.span.glyph_transform;
    g.e = glyph.x;
    g.f = glyph.y;
    fmt::print(stderr, "{} {} transform={} glyph_transform={}\n", kind, quoted(glyph.text),
               matrix_text(t), matrix_text(g));
  } else if (glyph.continues) {
    fmt::print(stderr, "{} {}\n", what, matrix_text(m));
  } else {
    fmt::print(stderr, "{} {} {}\n", what, kind, matrix_text(m));
  }
}

void TextDevice::draw(const SpanFacts& f, const PaintedGlyph& glyph) {
  if (glyph.continues) {
    if (continues_last(glyph, false) && debug_) describe("JOINED", glyph);
    return;
  }
  // A glyph without text (no Unicode for it, or a control code) inside a word is part of the
  // word: its advance must not read as a gap between the letters either side.
  const std::u32string_view text = glyph.text;
  if (text.empty()) {
    if (debug_) describe("NOUNICODE", glyph);
    last_joinable_ = continues_last(glyph, true);
    return;
  }
  if (text.size() == 1 ? is_control(text[0])
                       : std::all_of(text.begin(), text.end(), is_control)) {
    last_joinable_ = !is_break_control(text) && continues_last(glyph, true);
    return;
  }
  if (debug_) describe(nullptr, glyph);

  // The glyph before this one is finished now: one off the page gives its place to this one.
  drop_last_unshown();
  CapturedGlyph& out = next_slot();
  if (!box(f, glyph, out)) {
    --used_;
    last_joinable_ = false;
    return;
  }
  last_joinable_ = true;
  // Its direction is final: a glyph joined onto it later must have its class.
  all_rightward_ = all_rightward_ && f.rightward;
  std::string& own = out.glyph.text;  // what the record held before, when it is a kept one
  if (text.size() == 1 && text[0] < 0x80) {  // most glyphs: one ASCII byte, no space-like one
    // Written over in place where the record held one byte too, as a kept record nearly always
    // does: the string's general assignment is a call of its own for every glyph.
    if (own.size() == 1) {
      own[0] = static_cast<char>(text[0]);
    } else {
      own.assign(1, static_cast<char>(text[0]));
    }
    return;
  }
  write_text(own, text);
}

void TextDevice::draw_glyphs(std::span<const PaintedGlyph> glyphs) {
  // The span's facts as a copy of the loop's own, which the records written meanwhile cannot
  // change: read from the device, they were read again after every record.
  const SpanFacts facts = span_;
  for (const PaintedGlyph& glyph : glyphs) draw(facts, glyph);
}

void TextDevice::draw_glyph(const PaintedGlyph& glyph) { draw(span_, glyph); }

void TextDevice::keep_shown(float width, float height) {
  keep_shown_only_ = true;
  shown_width_ = width;
  shown_height_ = height;
}

CapturedGlyph& TextDevice::new_slot() {
  ++used_;
  return glyphs_.emplace_back();
}

bool TextDevice::continues_last(const PaintedGlyph& glyph, bool adjacent) {
  if (!last_joinable_ || used_ == 0) return false;
  CapturedGlyph next;
  if (!box(span_, glyph, next) || next.direction_class != this->last().direction_class) return false;
  TextGlyph& last = this->last().glyph;
  if (adjacent) {
    const CapturedGlyph& l = this->last();
    auto along = [&](const Point& p) { return p.x * l.dir_x + p.y * l.dir_y; };
    const Point& n0 = next.glyph.quad[0];
    const Point& n3 = next.glyph.quad[3];
    const double height = length(n3.x - n0.x, n3.y - n0.y);
    const double gap = along(n0) - along(last.quad[1]);
    if (!(std::fabs(gap) < adjacent_gap * height)) return false;
  }
  // The far edge moves to the continuing glyph's, so that the pair reads as one wide glyph.
  last.quad[1] = next.glyph.quad[1];
  last.quad[2] = next.glyph.quad[2];
  this->last().reach = next.reach;
  last.rect = Rect{std::min(last.rect.x0, next.glyph.rect.x0),
                   std::min(last.rect.y0, next.glyph.rect.y0),
                   std::max(last.rect.x1, next.glyph.rect.x1),
                   std::max(last.rect.y1, next.glyph.rect.y1)};
  return true;
}

std::optional<PageText> extract_page(folvex_platform::mupdf::Document& pages, std::size_t page,
                                     const raster::Settings& settings,
                                     raster::RenderCache* cache) {
  if (page >= pages.page_count()) return std::nullopt;
  std::optional<folvex_platform::mupdf::PageGeometry> geometry;
  auto list = raster::page_drawing(pages, cache, settings, page, &geometry);
  auto [width, height] = geometry ? raster::displayed_size(*geometry)
                                  : std::pair{raster::a4_width, raster::a4_height};
  // A page's glyphs are expected to be about as many as the last page's on this thread (pages of
  // one document hold similar counts), with a quarter more for slack: growing the list moves
  // every glyph's text again.
  thread_local std::size_t last_count = 0;
  // The list of the thread's last page, its memory kept for this one: with the allocator's free
  // memory handed back as soon as it grows past a megabyte, a list made afresh for every page
  // was faulted in page by page again, and the render pool's threads spent more time on that
  // than on reading the page.
  thread_local std::vector<CapturedGlyph> room;
  TextDevice device(std::move(room), std::min(last_count + last_count / 4, max_expected_glyphs));
  // Glyphs whose box does not meet the displayed page are not seen: a page that shows a corner
  // of a larger drawing holds only the words of that corner.
  device.keep_shown(width, height);
  if (list) {
    folvex_platform::mupdf::run_glyphs(*list, device);
  }
  std::vector<CapturedGlyph> glyphs = device.take();
  last_count = glyphs.size();
  PageText text = arrange_in_place(glyphs, width, height, device.all_rightward());
  // The glyphs stay for the next page to write over. A page of very many glyphs
  // leaves no list that large kept behind.
  if (glyphs.capacity() <= max_kept_glyphs) room = std::move(glyphs);
  return text;
}

}  // namespace folvex_render::text
