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

Matrix concat(const Matrix& g, const Matrix& t) {  // g applied first
  // Each row's two entries side by side: a = g.a·t.a + g.b·t.c beside b = g.a·t.b + g.b·t.d.
  const Pair ta = {t.a, t.b}, tc = {t.c, t.d}, te = {t.e, t.f};
  const Pair ab = g.a * ta + g.b * tc, cd = g.c * ta + g.d * tc, ef = g.e * ta + g.f * tc + te;
  return Matrix{ab[0], ab[1], cd[0], cd[1], ef[0], ef[1]};
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// No-break, typographic and ideographic spaces separate words like a space and are copied and
// searched as one.
bool is_space_like(char32_t c) {
  return c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x3000;
}

using folvex_cos::utf8::append;

// A glyph without text joins the glyph before it only when it starts within this share of its
// height from that glyph's end: farther away it is not inside the same word.
constexpr double adjacent_gap = 0.25;

// Tab, line feed and the other white-space controls separate what is on either side.
bool is_break_control(const std::u32string& text) {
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

std::string quoted(const std::u32string& text) {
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
// as fmin and fmax give them when the extreme is never NaN (a NaN value leaves it; of two equal
// zeros it stays).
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
}

TextDevice::TextDevice(std::vector<CapturedGlyph> room, std::size_t expected_glyphs)
    : glyphs_(std::move(room)), debug_(std::getenv("FOLVEX_TEXT_DEBUG") != nullptr) {
  glyphs_.reserve(expected_glyphs);
}

void TextDevice::draw_glyph(const PaintedGlyph& glyph) {
  const char* kind = glyph.type3 ? "t3" : "ol";
  const Matrix& t = glyph.transform;
  const Matrix& g = glyph.glyph_transform;
  Matrix m = concat(g, t);
  if (glyph.continues) {
    if (continues_last(glyph, m, false) && debug_) fmt::print(stderr, "JOINED {}\n", matrix_text(m));
    return;
  }
  // A glyph without text (no Unicode for it, or a control code) inside a word is part of the
  // word: its advance must not read as a gap between the letters either side.
  if (!glyph.text) {
    if (debug_) fmt::print(stderr, "NOUNICODE {} {}\n", kind, matrix_text(m));
    last_joinable_ = continues_last(glyph, m, true);
    return;
  }
  const std::u32string& text = *glyph.text;
  if (text.size() == 1 ? is_control(text[0])
                       : std::all_of(text.begin(), text.end(), is_control)) {
    last_joinable_ = !is_break_control(text) && continues_last(glyph, m, true);
    return;
  }
  if (debug_) {
    fmt::print(stderr, "{} {} transform={} glyph_transform={}\n", kind, quoted(text),
               matrix_text(t), matrix_text(g));
  }

  // The glyph before this one is finished now: one off the page gives its place to this one.
  drop_last_unshown();
  if (!box(glyph, m, next_slot())) {
    --used_;
    last_joinable_ = false;
    return;
  }
  last_joinable_ = true;
  CapturedGlyph& out = last();
  // Its direction is final: a glyph joined onto it later must have its class.
  all_rightward_ = all_rightward_ && reads_rightward(out);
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
  own.clear();
  // The Latin ligatures are read, searched and copied as their letters, as other readers do.
  for (char32_t c : text) {
    const std::u32string_view letters = ligature_letters(c);
    if (letters.empty()) {
      append(out.glyph.text, is_space_like(c) ? U' ' : c);
    } else {
      for (char32_t l : letters) out.glyph.text.push_back(static_cast<char>(l));
    }
  }
}

void TextDevice::keep_shown(float width, float height) {
  keep_shown_only_ = true;
  shown_width_ = width;
  shown_height_ = height;
}

CapturedGlyph& TextDevice::new_slot() {
  ++used_;
  return glyphs_.emplace_back();
}

bool TextDevice::continues_last(const PaintedGlyph& glyph, const Matrix& m, bool adjacent) {
  if (!last_joinable_ || used_ == 0) return false;
  CapturedGlyph next;
  if (!box(glyph, m, next) || next.direction_class != this->last().direction_class) return false;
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

bool TextDevice::box(const PaintedGlyph& glyph, const Matrix& m, CapturedGlyph& out) const {
  double w = 0;
  if (glyph.type3) {
    float f = static_cast<float>(glyph.advance);
    w = (std::isfinite(f) && f > 0.0f) ? f : type3_default_advance;
  } else if (std::isfinite(glyph.advance) && glyph.advance > 0) {
    w = glyph.advance;
  } else {
    w = std::isfinite(glyph.outline_width) ? std::fmax(glyph.outline_width, min_outline_advance)
                                           : min_outline_advance;
  }

  double xx = m.a, xy = m.b, yx = m.c, yy = m.d;
  double dx = glyph.vertical ? -yx : xx, dy = glyph.vertical ? -yy : xy;
  // Glyph-space corners; the edge from the first to the second runs along the writing direction.
  const bool own_extent = glyph.type3_ascent > glyph.type3_descent;
  const double descent = own_extent ? glyph.type3_descent : em_descent;
  const double ascent = own_extent ? glyph.type3_ascent : em_ascent;
  // Corner by corner, from values held in registers: a table of the corners on the stack was read
  // back in pairs, a stall on every glyph, and a helper the compiler kept out of line spilled the
  // extremes to the stack at every corner. A corner's x and y are worked out side by side.
  const double zero = 0 * w;  // cx is 0 or w along, exactly
  const double c0x = zero, c0y = glyph.vertical ? ascent : descent;
  const double c1x = glyph.vertical ? zero : w, c1y = descent;
  const double c2x = w, c2y = glyph.vertical ? descent : ascent;
  const double c3x = glyph.vertical ? w : zero, c3y = ascent;
  const Pair origin = {m.e, m.f}, per_x = {xx, xy}, per_y = {yx, yy};
  const Pair p0 = origin + per_x * c0x + per_y * c0y;
  const Pair p1 = origin + per_x * c1x + per_y * c1y;
  const Pair p2 = origin + per_x * c2x + per_y * c2y;
  const Pair p3 = origin + per_x * c3x + per_y * c3y;
  out.glyph.quad[0] = point_of(p0);
  out.glyph.quad[1] = point_of(p1);
  out.glyph.quad[2] = point_of(p2);
  out.glyph.quad[3] = point_of(p3);
  const Pair low = lower(lower(lower(lower(Pair{INFINITY, INFINITY}, p0), p1), p2), p3);
  const Pair high = upper(upper(upper(upper(Pair{-INFINITY, -INFINITY}, p0), p1), p2), p3);
  const double x0 = low[0], y0 = low[1], x1 = high[0], y1 = high[1];
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
      x1 - x0 > max_glyph_extent || y1 - y0 > max_glyph_extent) {
    return false;
  }
  out.glyph.rect = Rect{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                        static_cast<float>(y1)};
  if (std::fabs(dx) >= std::fabs(dy)) {
    out.direction_class = dx >= 0 ? 0 : 2;
  } else {
    out.direction_class = dy > 0 ? 1 : 3;
  }
  double len = length(dx, dy);
  if (std::isfinite(len) && len > 0) {
    out.dir_x = dx / len;
    out.dir_y = dy / len;
  }
  out.glyph.dir = Point{static_cast<float>(out.dir_x), static_cast<float>(out.dir_y)};
  out.reach = 0;
  if (!glyph.type3 && !glyph.vertical && glyph.document_width > w &&
      glyph.document_width <= max_document_width) {
    const float reach = static_cast<float>((glyph.document_width - w) * len);
    if (std::isfinite(reach) && reach < max_glyph_extent) out.reach = reach;
  }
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
    folvex_platform::mupdf::run_glyphs(
        *list, [&](const folvex_platform::mupdf::PaintedGlyph& g) { device.draw_glyph(g); });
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
