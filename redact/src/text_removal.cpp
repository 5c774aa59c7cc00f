// Text under the marks: the text state, the box of every shown glyph, the covered test, and the
// rewriting of a showing operator to "TJ" so that every kept glyph stays where it was painted.
#include <algorithm>
#include <cmath>
#include <span>

#include "quad_cover.h"
#include "walk.h"

namespace folvex_redact::interp::detail {
namespace {

using folvex_content::op_code;
using folvex_cos::object::Array;
using folvex_cos::object::PdfString;

std::shared_ptr<const Metrics> fallback_font() {
  static const auto shared = std::make_shared<const Metrics>(Metrics::fallback());
  return shared;
}

std::optional<double> operand(const Op &op, std::size_t i) {
  return i < op.operands.size() ? op.operands[i].as_f64() : std::nullopt;
}

Matrix translation(double x, double y) { return Matrix{1, 0, 0, 1, x, y}; }

void next_line(Walk &walk) {
  walk.tlm = translation(0, -walk.gs.leading).then(walk.tlm);
  walk.tm = walk.tlm;
}

// One shown code: where it sits in the string, how far it moves the text position and whether a
// mark covers it.
struct Glyph {
  std::size_t start = 0;
  std::size_t end = 0;
  double advance = 0; // tx (or ty in vertical writing), before horizontal scaling
  bool covered = false;
};

// The corners of a text-space box under a matrix, in order around it.
GlyphCorners corners_of(const Matrix &m, const folvex_content::Rect &r) {
  const auto at = [&](double x, double y) {
    return Corner{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
  };
  return {at(r.x0, r.y0), at(r.x1, r.y0), at(r.x1, r.y1), at(r.x0, r.y1)};
}

// Whether a mark covers the glyph painted by `trm` over its text-space box `local`, whose page
// box is `box`. An upright area is tested with its rectangle; a turned one with its own corners,
// which are looked at only for a glyph that meets its rectangle: most glyphs lie far from every
// mark.
bool glyph_covered(const Walk &walk, const Rect &box, const Matrix &trm,
                   const folvex_content::Rect &local) {
  const Scope &scope = walk.scope;
  constexpr double tiny = 0.01;
  const double w = box.x1 - box.x0;
  const double h = box.y1 - box.y0;
  if (scope.crop) {
    if (walk.gs.render_mode == 3 || walk.gs.render_mode == 7)
      return true;
    if (w < tiny && h < tiny)
      return false;
    return !overlaps(*scope.crop, box);
  }
  const double ox = trm.e, oy = trm.f;
  const bool cornered = scope.quads.size() == scope.rects.size();
  const auto turned = [&](std::size_t i) {
    return cornered && !upright(scope.quads[i], scope.rects[i]);
  };
  for (std::size_t i = 0; i < scope.rects.size(); ++i) {
    const Rect &r = scope.rects[i];
    if (w < tiny || h < tiny) {
      const bool inside = ox >= r.x0 && ox <= r.x1 && oy >= r.y0 && oy <= r.y1;
      if (inside && (!turned(i) || holds(scope.quads[i], {ox, oy})))
        return true;
      continue;
    }
    if (!overlaps(r, box))
      continue; // neither test can pass
    if (turned(i)) {
      if (covers(scope.quads[i], corners_of(trm, local)))
        return true;
      continue;
    }
    if (std::min(box.x1, r.x1) - std::max(box.x0, r.x0) > std::min(0.2 * w, 1.0) &&
        std::min(box.y1, r.y1) - std::max(box.y0, r.y0) > std::min(0.2 * h, 1.0))
      return true;
  }
  return false;
}

// Moves the text position by an advance: along x (scaled) in horizontal writing, along y in
// vertical writing.
void advance_by(Walk &walk, double amount) {
  Matrix &tm = walk.tm;
  if (walk.gs.font->wmode == 1) {
    tm.e += amount * tm.c;
    tm.f += amount * tm.d;
    return;
  }
  const double step = amount * walk.gs.h_scale;
  tm.e += step * tm.a;
  tm.f += step * tm.b;
}

std::vector<Glyph> show_string(Walk &walk, const PdfString &s) {
  const Gs &gs = walk.gs;
  const Metrics &font = *gs.font;
  const bool vertical = font.wmode == 1;
  std::vector<Glyph> glyphs;
  std::size_t at = 0;
  // Within one string only the text position moves: the linear part of the glyph's matrix is
  // the same for every glyph, and its origin follows the position through the page matrix.
  const Matrix linear = Matrix{gs.size * gs.h_scale, 0, 0, gs.size, 0, gs.rise}.then(
      Matrix{walk.tm.a, walk.tm.b, walk.tm.c, walk.tm.d, 0, 0}.then(gs.ctm));
  for (const auto &code : font.codes(s.bytes)) {
    Glyph g{at, std::min(at + code.length, s.bytes.size())};
    at = g.end;
    const double w = font.exact_width(code.code);
    Matrix trm = linear;
    trm.e += walk.tm.e * gs.ctm.a + walk.tm.f * gs.ctm.c;
    trm.f += walk.tm.e * gs.ctm.b + walk.tm.f * gs.ctm.d;
    folvex_content::Rect local{0, font.descent, w, font.ascent};
    double displacement = w;
    if (vertical) {
      const auto v = font.vertical(code.code);
      local = {-v.vx, font.descent - v.vy, w - v.vx, font.ascent - v.vy};
      displacement = v.w1y;
    }
    const Rect box = from_content(trm.bbox(local));
    g.covered = glyph_covered(walk, box, trm, local);
    g.advance = displacement * gs.size + gs.char_spacing;
    if (code.length == 1 && g.end > g.start && static_cast<std::uint8_t>(s.bytes[g.start]) == 32)
      g.advance += gs.word_spacing;
    advance_by(walk, g.advance);
    glyphs.push_back(g);
  }
  return glyphs;
}

// Adds a number to the array's last element when that is a number, else appends it.
void add_number(Array &array, double n) {
  if (!array.empty()) {
    if (const auto last = array.back().as_f64()) {
      array.back() = number(*last + n);
      return;
    }
  }
  array.push_back(number(n));
}

void rewrite_string(Array &out, const PdfString &s, const std::vector<Glyph> &glyphs, double size) {
  std::string kept;
  for (const Glyph &g : glyphs) {
    if (!g.covered) {
      kept.append(s.bytes, g.start, g.end - g.start);
      continue;
    }
    if (!kept.empty())
      out.push_back(Object::string(std::exchange(kept, {})));
    if (size == 0)
      continue;
    const double adj = -g.advance * 1000.0 / size;
    if (adj != 0 && std::isfinite(adj))
      add_number(out, adj);
  }
  if (!kept.empty())
    out.push_back(Object::string(kept));
}

// The font a "Tf" names: cached per resource level, the fallback when it is missing.
// The metrics of a font value: read once per page for a font object, whatever the resource level
// or the number of paints of the form that names it; the fallback for anything but a dictionary.
std::shared_ptr<const Metrics> font_of(Walk &walk, const Object &value) {
  const auto ref = value.as_ref();
  if (ref) {
    if (const auto it = walk.scope.font_objects.find(*ref); it != walk.scope.font_objects.end())
      return it->second;
  }
  std::shared_ptr<const Metrics> metrics = fallback_font();
  const auto resolved = walk.doc.resolve(value);
  if (const Dict *d = resolved->dict_or_stream_dict())
    metrics = std::make_shared<const Metrics>(Metrics::from_dict(walk.doc, *d));
  if (ref)
    walk.scope.font_objects.emplace(*ref, metrics);
  return metrics;
}

std::shared_ptr<const Metrics> font_named(Walk &walk, std::string_view name) {
  const std::string key(name);
  if (const auto it = walk.scope.fonts.find(key); it != walk.scope.fonts.end())
    return it->second;
  const Object *entry = walk.fonts.get(name);
  std::shared_ptr<const Metrics> metrics = entry ? font_of(walk, *entry) : fallback_font();
  walk.scope.fonts.emplace(key, metrics);
  return metrics;
}

} // namespace

void handle_text_state(Walk &walk, const Op &op) {
  Gs &gs = walk.gs;
  switch (op_code(op.operator_)) {
  case op_code("BT"):
    walk.tm = walk.tlm = Matrix{};
    break;
  case op_code("Tc"):
    gs.char_spacing = operand(op, 0).value_or(0);
    break;
  case op_code("Tw"):
    gs.word_spacing = operand(op, 0).value_or(0);
    break;
  case op_code("TL"):
    gs.leading = operand(op, 0).value_or(0);
    break;
  case op_code("Ts"):
    gs.rise = operand(op, 0).value_or(0);
    break;
  case op_code("Tz"):
    gs.h_scale = operand(op, 0).value_or(100) / 100.0;
    break;
  case op_code("Tr"): {
    const double mode = operand(op, 0).value_or(0);
    constexpr double widest = 9.2e18; // keeps the conversion defined
    gs.render_mode =
        std::isfinite(mode) && std::fabs(mode) < widest ? static_cast<std::int64_t>(mode) : 0;
    break;
  }
  case op_code("Tf"):
    if (op.operands.size() >= 2) {
      if (const auto size = op.operands[1].as_f64())
        gs.size = *size;
    }
    if (!op.operands.empty()) {
      if (const auto name = op.operands[0].as_name())
        gs.font = font_named(walk, *name);
    }
    break;
  case op_code("Td"):
  case op_code("TD"):
    if (const auto t = Op::nums<2>(op.operands)) {
      walk.tlm = translation((*t)[0], (*t)[1]).then(walk.tlm);
      walk.tm = walk.tlm;
      if (op.operator_ == "TD")
        gs.leading = -(*t)[1];
    }
    break;
  case op_code("Tm"):
    if (op.operands.size() >= 6) {
      if (const auto m = Matrix::from_operands(std::span(op.operands).first(6)))
        walk.tm = walk.tlm = *m;
    }
    break;
  case op_code("T*"):
    next_line(walk);
    break;
  default:
    break;
  }
  walk.emit(op);
}

void handle_ext_gstate(Walk &walk, const Op &op) {
  walk.emit(op);
  if (op.operands.empty())
    return;
  const auto name = op.operands[0].as_name();
  if (!name)
    return;
  const Object *entry = walk.ext_gstates.get(*name);
  if (!entry)
    return;
  const auto resolved = walk.doc.resolve(*entry);
  const Dict *params = resolved->dict_or_stream_dict();
  const Object *font_value = params ? params->get("Font") : nullptr;
  if (!font_value)
    return;
  const auto pair = walk.doc.resolve(*font_value);
  const auto *list = pair->as_array();
  if (!list || list->size() < 2)
    return;
  const auto size = walk.doc.resolve((*list)[1])->as_f64();
  if (!size || !(*list)[0].as_ref())
    return;
  walk.gs.size = *size;
  walk.gs.font = font_of(walk, (*list)[0]);
}

void handle_show(Walk &walk, const Op &op) {
  const std::string &name = op.operator_;
  const bool quote = name == "'";
  const bool double_quote = name == "\"";
  if (double_quote) {
    if (const auto w = operand(op, 0))
      walk.gs.word_spacing = *w;
    if (const auto c = operand(op, 1))
      walk.gs.char_spacing = *c;
  }
  if (quote || double_quote)
    next_line(walk);

  // The shown elements as the operator holds them: nothing is copied unless a glyph goes.
  std::span<const Object> elements;
  if (name == "TJ") {
    const auto *array = op.operands.empty() ? nullptr : op.operands[0].as_array();
    if (!array) {
      walk.emit(op);
      return;
    }
    elements = std::span<const Object>(*array);
  } else {
    if (op.operands.empty() || !op.operands.back().as_string()) {
      walk.emit(op);
      return;
    }
    elements = std::span<const Object>(&op.operands.back(), 1);
  }

  // Every glyph is measured, covered or not, so that the text position stays right.
  std::vector<std::vector<Glyph>> glyphs(elements.size());
  std::uint64_t covered = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (const PdfString *s = elements[i].as_string()) {
      glyphs[i] = show_string(walk, *s);
      covered += std::count_if(glyphs[i].begin(), glyphs[i].end(),
                               [](const Glyph &g) { return g.covered; });
    } else if (const auto n = elements[i].as_f64()) {
      advance_by(walk, -*n / 1000.0 * walk.gs.size);
    }
  }
  if (covered == 0) {
    walk.emit(op);
    return;
  }
  if (walk.scope.count_only) {
    walk.result.found += covered;
    walk.emit(op);
    return;
  }
  walk.scope.stats.glyphs_removed += covered;
  walk.mark_changed();
  walk.lost_content();

  Array rewritten;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (const PdfString *s = elements[i].as_string()) {
      rewrite_string(rewritten, *s, glyphs[i], walk.gs.size);
    } else if (const auto n = elements[i].as_f64()) {
      if (*n != 0)
        add_number(rewritten, *n);
    }
  }
  if (double_quote) {
    walk.emit(Op::make("Tw", {number(walk.gs.word_spacing)}));
    walk.emit(Op::make("Tc", {number(walk.gs.char_spacing)}));
  }
  if (quote || double_quote)
    walk.emit(Op::make("T*", {}));
  walk.emit(Op::make("TJ", {Object(std::move(rewritten))}));
}

} // namespace folvex_redact::interp::detail
