// The content interpreter: follows the text and graphics state over a list of operators and
// records every show with its text, geometry and state.
#include <algorithm>
#include <cmath>

#include "folvex/edit/paragraphs.h"

namespace folvex_edit::text {

namespace {

using folvex_cos::object::Object;
using folvex_fonts::pdf::Metrics;

// Runs content operators through a text and graphics state and records the shows with their text,
// box, matrices and state. interpret steps one Interpreter over the list; step updates the state
// and hands strings to show. The state and the q/Q stack live in the caller's Carry, so
// consecutive streams must be run in order with the same one, while text matrices, operator
// indices and text object counts start afresh in each call.
bool interp_is_number(const Object& o) {
  return o.kind() == Object::Kind::Integer || o.kind() == Object::Kind::Real;
}

// A missing or non-numeric operand gives the fallback, so a bare Tc sets spacing to 0 and a bare
// Tz sets the scale to 100 percent.
double interp_first_or(const Op& op, double fallback) {
  if (op.operands.empty() || !interp_is_number(op.operands[0])) return fallback;
  return *op.operands[0].as_f64();
}

Matrix translate(double tx, double ty) { return Matrix{1, 0, 0, 1, tx, ty}; }

Six six_of(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

struct Point {
  double x;
  double y;
};

// Points are row vectors, so in a.then(b) matrix a acts first.
Point apply(const Matrix& m, double x, double y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

FontCacheEntry lookup_font(const folvex_cos::document::Document& document,
                           const folvex_cos::object::Dict& fonts, const std::string& name,
                           FontCache& cache) {
  // The key is the resource name alone, so a cache must not be shared between different font
  // dictionaries. Names that are not found are cached too, with fallback metrics.
  if (auto hit = cache.find(name); hit != cache.end()) return hit->second;
  FontCacheEntry entry;
  const Object* value = fonts.get(name);
  // Holds the resolved object alive while dict points into it.
  std::shared_ptr<const Object> resolved;
  const folvex_cos::object::Dict* dict = nullptr;
  if (value != nullptr) {
    resolved = document.resolve(*value);
    dict = resolved->dict_or_stream_dict();
  }
  if (dict != nullptr) {
    auto metrics = std::make_shared<const Metrics>(Metrics::from_dict(document, *dict));
    if (dict->name("Subtype") == std::optional<std::string_view>("Type3") &&
        dict->name("Name") == std::optional<std::string_view>("QvJapanese"))
      entry.fallback = metrics->base_font;
    entry.metrics = std::move(metrics);
  } else {
    entry.metrics = std::make_shared<const Metrics>(Metrics::fallback());
  }
  cache.emplace(name, entry);
  return entry;
}

struct Interpreter {
  std::vector<Shown>& out;
  const folvex_cos::document::Document& document;
  const folvex_cos::object::Dict& fonts;
  FontCache& cache;
  Carry& carry;
  Matrix tm;
  Matrix tlm;
  Ts bt_state;
  std::size_t bt_op = 0;
  std::size_t text_objects = 0;

  // restore assigns into this same object, so references taken from here stay valid across q and
  // Q.
  Ts& ts() { return carry.ts; }

  void next_line() {
    // The shift is applied before the line matrix, so it is scaled with it: leading 14 under a
    // scale of 2 moves down 28. Resetting tm returns the next show to the line start.
    tlm = translate(0, -ts().leading).then(tlm);
    tm = tlm;
  }

  // One show over the elements of a "Tj" string or a "TJ" array.
  void show(std::size_t index, std::span<const Object> elements) {
    Ts& state = ts();
    // Without a font there are no widths, so the show is dropped and the position stays put.
    if (!state.font) return;
    const Metrics& metrics = *state.font->second;
    const double size = state.size;
    const double th = state.h_scale;
    double adv = 0;
    std::string text;
    bool decodable = true;
    bool drew_string = false;
    for (const Object& element : elements) {
      if (interp_is_number(element)) {
        // TJ numbers are thousandths of the size, and positive ones move back. At size 10 and full
        // scale, -300 advances 3, which passes the threshold of 2 and adds a space; -100 advances
        // 1 and adds none.
        const double adj = -*element.as_f64() / 1000.0 * size * th;
        if (adj > 0.2 * size && !text.ends_with(' ')) text.push_back(' ');
        adv += adj;
      } else if (const auto* string = element.as_string()) {
        if (!string->bytes.empty()) drew_string = true;
        for (const auto& code : metrics.codes(string->bytes)) {
          // A code without text still advances the position; only the flag tells that the text is
          // incomplete.
          if (auto piece = metrics.unicode.text(code.code))
            text += *piece;
          else
            decodable = false;
          // PDF applies word spacing only to the single-byte code 32, not to a longer code of the
          // same value.
          const double word = (code.length == 1 && code.code == 32) ? state.word_spacing : 0;
          adv += th * (metrics.width(code.code) * size + state.char_spacing + word);
        }
      }
    }
    const Matrix start = tm;
    // The move follows the text matrix's own x axis, so rotated text advances along its baseline.
    // start keeps the matrix from before the show for the geometry below.
    tm.e += adv * tm.a;
    tm.f += adv * tm.b;
    // An array of only numbers or empty strings moves the position but leaves no record.
    if (!drew_string) return;
    const Matrix m = start.then(state.ctm);
    Shown shown;
    const double y0 = state.rise + metrics.descent * size;
    const double y1 = state.rise + metrics.ascent * size;
    // All four corners are needed because rotation or mirroring can make any of them the extreme
    // one.
    const Point corners[] = {apply(m, 0, y0), apply(m, adv, y0), apply(m, 0, y1),
                             apply(m, adv, y1)};
    shown.bbox = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Point& p : corners) {
      shown.bbox[0] = std::min(shown.bbox[0], p.x);
      shown.bbox[1] = std::min(shown.bbox[1], p.y);
      shown.bbox[2] = std::max(shown.bbox[2], p.x);
      shown.bbox[3] = std::max(shown.bbox[3], p.y);
    }
    const Point origin = apply(m, 0, state.rise);
    shown.x = origin.x;
    shown.y = origin.y;
    shown.end_x = apply(m, adv, state.rise).x;
    // The size takes in vertical scaling: size 1 under a matrix scaled by 12 is recorded as 12. A
    // product that is not positive falls back to the plain size.
    const double v = std::hypot(m.c, m.d);
    shown.size = v * size > 0 ? v * size : size;
    shown.text = std::move(text);
    shown.font = state.font->first;
    shown.base_font = metrics.base_font;
    shown.fallback = state.fallback;
    shown.op = index;
    shown.tm = six_of(start);
    shown.tlm = six_of(tlm);
    shown.bt_op = bt_op;
    shown.text_object = text_objects;
    shown.bold = metrics.bold;
    shown.italic = metrics.italic;
    shown.decodable = decodable;
    shown.advance = adv;
    shown.state = state;
    shown.bt_state = bt_state;
    out.push_back(std::move(shown));
  }

  void save() {
    // Past the limit a q is only counted. restore uses up those counts first, so a later Q still
    // pops the state of its own q: two past the limit, the first two Qs change nothing and the
    // third pops.
    if (carry.saved.size() < max_saved_states)
      carry.saved.push_back(ts());
    else
      ++carry.uncounted;
  }

  void restore() {
    if (carry.uncounted > 0) {
      --carry.uncounted;
      return;
    }
    // A Q without a matching q is ignored.
    if (carry.saved.empty()) return;
    carry.ts = std::move(carry.saved.back());
    carry.saved.pop_back();
  }

  void step(std::size_t index, const Op& op, std::vector<DoCall>* calls) {
    using folvex_content::op_code;
    Ts& state = ts();
    switch (op_code(op.operator_)) {
      case op_code("q"):
        save();
        break;
      case op_code("Q"):
        restore();
        break;
      case op_code("cm"):
        // The new matrix acts before the current one; a cm without six numbers changes nothing.
        if (auto m = Op::nums<6>(op.operands))
          state.ctm = Matrix{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]}.then(state.ctm);
        break;
      case op_code("BT"):
        // BT resets only the matrices; font, spacing and leading carry over, and bt_state keeps
        // them as they were at this point.
        tm = tlm = Matrix{};
        ++text_objects;
        bt_op = index;
        bt_state = state;
        break;
      case op_code("Td"):
      case op_code("TD"):
        if (auto t = Op::nums<2>(op.operands)) {
          // "0 -14 TD" sets leading to 14, so a following T* moves down by the same step.
          if (op.operator_ == "TD") state.leading = -(*t)[1];
          tlm = translate((*t)[0], (*t)[1]).then(tlm);
          tm = tlm;
        }
        break;
      case op_code("T*"):
        next_line();
        break;
      case op_code("Tm"):
        if (auto m = Op::nums<6>(op.operands))
          tm = tlm = Matrix{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]};
        break;
      case op_code("Tc"):
        state.char_spacing = interp_first_or(op, 0);
        break;
      case op_code("Tw"):
        state.word_spacing = interp_first_or(op, 0);
        break;
      case op_code("TL"):
        state.leading = interp_first_or(op, 0);
        break;
      case op_code("Ts"):
        state.rise = interp_first_or(op, 0);
        break;
      case op_code("Tz"):
        state.h_scale = interp_first_or(op, 100) / 100.0;
        break;
      case op_code("Tr"): {
        const auto r = op.operands.empty() ? std::nullopt : op.operands[0].as_int();
        // A missing or non-integer mode is kept as -1.
        state.render = r ? *r : -1;
        break;
      }
      case op_code("Tf"):
        // Size and font are taken separately, so a usable size applies even when the name operand
        // is not a name.
        if (op.operands.size() >= 2 && interp_is_number(op.operands[1]))
          state.size = *op.operands[1].as_f64();
        if (!op.operands.empty()) {
          if (auto font = op.operands[0].as_name()) {
            std::string key(*font);
            FontCacheEntry entry = lookup_font(document, fonts, key, cache);
            state.font.emplace(std::move(key), std::move(entry.metrics));
            state.fallback = std::move(entry.fallback);
          }
        }
        break;
      case op_code("rg"):
      case op_code("g"):
      case op_code("k"):
      case op_code("cs"):
        // These operators replace the whole fill colour, so earlier ones need not be kept.
        state.fill_ops.assign(1, op);
        break;
      case op_code("sc"):
      case op_code("scn"):
        // Components need their colour space, so cs stays and the previous components go: cs, scn,
        // scn leaves cs and the last scn.
        std::erase_if(state.fill_ops, [](const Op& kept) { return kept.operator_ != "cs"; });
        state.fill_ops.push_back(op);
        break;
      case op_code("Do"):
        if (calls != nullptr && !op.operands.empty())
          if (auto xobject = op.operands[0].as_name())
            calls->push_back({index, std::string(*xobject), state});
        break;
      case op_code("Tj"):
        // Only the last operand is shown, so stray ones before it are ignored.
        if (!op.operands.empty()) show(index, std::span(op.operands).last(1));
        break;
      case op_code("'"):
        next_line();
        if (!op.operands.empty()) show(index, std::span(op.operands).last(1));
        break;
      case op_code("\""):
        // Both spacings are set before the show because they apply to this string, and they stay
        // in force afterwards.
        if (op.operands.size() >= 1 && interp_is_number(op.operands[0]))
          state.word_spacing = *op.operands[0].as_f64();
        if (op.operands.size() >= 2 && interp_is_number(op.operands[1]))
          state.char_spacing = *op.operands[1].as_f64();
        next_line();
        if (!op.operands.empty()) show(index, std::span(op.operands).last(1));
        break;
      case op_code("TJ"):
        if (!op.operands.empty())
          if (const auto* array = op.operands[0].as_array()) show(index, *array);
        break;
      default:
        break;
    }
  }
};

}  // namespace

void interpret(std::vector<Shown>& out, const folvex_cos::document::Document& document,
               const std::vector<Op>& ops, const folvex_cos::object::Dict& fonts,
               FontCache& cache, Carry& carry, std::vector<DoCall>* calls) {
  // bt_state starts as a copy of the carried state, so a show before the first BT still has one.
  Interpreter run{out, document, fonts, cache, carry, {}, {}, carry.ts, 0, 0};
  for (std::size_t i = 0; i < ops.size(); ++i) run.step(i, ops[i], calls);
}

}  // namespace folvex_edit::text
