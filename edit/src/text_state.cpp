// The text state a line keeps, written back as operators, and the fill colour of a state.
#include <algorithm>

#include "folvex/cos/utf8.h"
#include "folvex/edit/page_content.h"
#include "folvex/edit/rewrite.h"

namespace folvex_edit::text {

using folvex_cos::object::Object;

// The size is copied only along with a font, since Tf sets the two together; without a font, ops()
// writes no Tf.
TextState TextState::of(const Ts& ts) {
  TextState out;
  out.fill_ops = ts.fill_ops;
  if (ts.font) {
    out.font = folvex_cos::utf8::lossy(ts.font->first);
    out.size = ts.size;
  }
  out.char_spacing = ts.char_spacing;
  out.word_spacing = ts.word_spacing;
  out.h_scale = ts.h_scale;
  out.leading = ts.leading;
  out.rise = ts.rise;
  return out;
}

std::vector<Op> TextState::ops() const {
  std::vector<Op> out;
  if (font) out.push_back(Op::make("Tf", {Object::name(*font), number(size)}));
  out.push_back(Op::make("Tc", {number(char_spacing)}));
  out.push_back(Op::make("Tw", {number(word_spacing)}));
  // Tz takes a percentage, so an h_scale of 1 is written as 100.
  out.push_back(Op::make("Tz", {number(h_scale * 100)}));
  out.push_back(Op::make("TL", {number(leading)}));
  out.push_back(Op::make("Ts", {number(rise)}));
  out.insert(out.end(), fill_ops.begin(), fill_ops.end());
  return out;
}

namespace {

// A missing operand or one that is not a number counts as 0; the kind is tested first so that
// as_f64 is dereferenced only for numbers.
double operand_or_zero(const Op& op, std::size_t i) {
  if (i >= op.operands.size()) return 0;
  const Object& value = op.operands[i];
  if (value.kind() != Object::Kind::Integer && value.kind() != Object::Kind::Real) return 0;
  return *value.as_f64();
}

double unit(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

// Read from the end, because a later colour operator overrides an earlier one. If none of rg, g
// and k occurs the result is black, PDF's initial fill colour.
std::array<double, 3> fill_color(const std::vector<Op>& fill_ops) {
  for (auto it = fill_ops.rbegin(); it != fill_ops.rend(); ++it) {
    const Op& op = *it;
    if (op.operator_ == "rg")
      return {unit(operand_or_zero(op, 0)), unit(operand_or_zero(op, 1)),
              unit(operand_or_zero(op, 2))};
    if (op.operator_ == "g") {
      const double grey = unit(operand_or_zero(op, 0));
      return {grey, grey, grey};
    }
    if (op.operator_ == "k") {
      if (op.operands.empty()) return {1, 1, 1};
      const double c = operand_or_zero(op, 0), m = operand_or_zero(op, 1),
                   y = operand_or_zero(op, 2), k = operand_or_zero(op, 3);
      // "0.5 0 0 0.2 k" gives 0.5 * 0.8 = 0.4 for red and 0.8 for green and blue.
      return {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    }
  }
  return {0, 0, 0};
}

}  // namespace folvex_edit::text
