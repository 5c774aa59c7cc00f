// Moving chosen paragraphs by one offset. Every show operator of their lines is wrapped in a
// one-number "TJ" (the horizontal part, in text space) and a "Ts" (the vertical part) that are
// undone right after it, so text drawn later in the same text object stays where it was.
#include <cmath>
#include <map>
#include <set>

#include "edit_common.h"
#include "folvex/edit/group_moves.h"
#include "folvex/edit/rewrite.h"
#include "page_text.h"
#include "writing_mode.h"

namespace folvex_edit::text {

namespace {

using folvex_cos::object::Object;

EditError translate_blocks_refusal(const char* text) { return EditError::message_of(text); }

// Finiteness is tested separately because a NaN would pass the plain comparison with the limit.
bool translate_blocks_too_large(double v) {
  return !std::isfinite(v) || std::fabs(v) > max_paragraph_move;
}

Op translate_blocks_tj(double adjustment) {
  return Op::make("TJ", {Object(folvex_cos::object::Array{Object(adjustment)})});
}

// What takes the place of one show operator.
std::expected<std::vector<Op>, EditError> translate_blocks_replacement(const Op& show,
                                                                       double rise, double ty,
                                                                       double adj) {
  std::vector<Op> out;
  const bool quote = show.operator_ == "'";
  const bool double_quote = show.operator_ == "\"";
  if (double_quote) {
    if (show.operands.size() < 2 || !show.operands[0].as_f64() || !show.operands[1].as_f64())
      return std::unexpected(translate_blocks_refusal("a text operation has invalid spacing"));
    // The double-quote operator sets word and character spacing that stay in force after it, so
    // they are written out as Tw and Tc and not undone.
    out.push_back(Op::make("Tw", {show.operands[0]}));
    out.push_back(Op::make("Tc", {show.operands[1]}));
  }
  // Both quote operators first go to the next line. T* has to come before the TJ, since it sets
  // the text matrix anew from the line start and would discard the shift.
  if (quote || double_quote) out.push_back(Op::make("T*", {}));
  // With a rise of 2 and a ty of 3, 5 is set here and 2 is put back after the show.
  if (ty != 0) out.push_back(Op::make("Ts", {Object(rise + ty)}));
  if (adj != 0) out.push_back(translate_blocks_tj(adj));
  if (quote || double_quote) {
    if (show.operands.empty())
      return std::unexpected(translate_blocks_refusal("a text operation has no string"));
    out.push_back(Op::make("Tj", {show.operands.back()}));
  } else {
    out.push_back(Op::make(show.operator_, show.operands));
  }
  // The opposite number takes the shift back, leaving only the show's own advance for the text
  // that follows.
  if (adj != 0) out.push_back(translate_blocks_tj(-adj));
  if (ty != 0) out.push_back(Op::make("Ts", {Object(rise)}));
  return out;
}

}  // namespace

std::expected<void, EditError> translate_blocks(folvex_cos::document::Document& document,
                                                std::uint64_t page,
                                                const std::vector<std::uint64_t>& paragraphs,
                                                double dx, double dy) {
  if (paragraphs.empty()) return {};
  auto read = detail::read_page_text(document, page);
  if (!read) return std::unexpected(read.error());
  // The indices count the blocks of this fresh grouping, made by the same call as in text_blocks,
  // so they hold only while the page is unchanged.
  const auto blocks = group_blocks(read->lines);
  // A set, so a paragraph given twice moves once and the size can be compared with the number of
  // edits at the end.
  std::set<std::size_t> selection;
  for (const std::uint64_t index : paragraphs) {
    if (index >= blocks.size())
      return std::unexpected(translate_blocks_refusal("a selected paragraph no longer exists"));
    for (const std::size_t line : blocks[index].lines) {
      if (line >= read->lines.size())
        return std::unexpected(translate_blocks_refusal("a selected text line no longer exists"));
      selection.insert(read->lines[line].ops.begin(), read->lines[line].ops.end());
    }
  }
  const auto resources = detail::page_resources(document, read->page.dict);
  const auto fonts =
      resources ? detail::font_dict(document, *resources) : folvex_cos::object::Dict{};

  std::map<std::size_t, OpEdit> edits;
  for (const Shown& show : read->shows) {
    if (!selection.contains(show.op)) continue;
    const Ts& state = show.state;
    // Render modes 4 to 7 add the glyphs to the clipping path, so moving them would also move what
    // cuts off later drawing.
    if (state.render < 0 || state.render > 3)
      return std::unexpected(
          translate_blocks_refusal("text used as a clipping path cannot be moved in a group"));
    const Object* entry = fonts.get(show.font);
    const auto font_object = entry ? document.resolve(*entry) : nullptr;
    const auto* font = font_object ? font_object->dict_or_stream_dict() : nullptr;
    if (font == nullptr)
      return std::unexpected(translate_blocks_refusal("a selected paragraph has no font"));
    // In vertical writing a TJ number moves along the vertical axis, so it could not carry the
    // horizontal part. Only Type0 fonts can write vertically.
    if (font->name("Subtype") == std::optional<std::string_view>("Type0")) {
      const auto vertical = detail::writes_vertically(document, *font);
      if (!vertical) return std::unexpected(vertical.error());
      if (*vertical)
        return std::unexpected(
            translate_blocks_refusal("vertical text cannot be moved in a group"));
    }
    // Translations are zeroed because dx and dy are an offset: only scale, rotation and skew
    // count. With an identity tm and a ctm scale of 2, dx = 10 gives tx = 20 / 4 = 5.
    const Matrix m = Matrix{show.tm[0], show.tm[1], show.tm[2], show.tm[3], 0, 0}.then(
        Matrix{state.ctm.a, state.ctm.b, state.ctm.c, state.ctm.d, 0, 0});
    const double det = m.a * m.d - m.c * m.b;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
      return std::unexpected(translate_blocks_refusal("a selected paragraph has no area"));
    const double tx = (dx * m.d - dy * m.c) / det;
    const double ty = (dy * m.a - dx * m.b) / det;
    double adj = 0;
    // The advance is needed only for a horizontal shift, so a purely vertical one gets through
    // even at size zero.
    if (tx != 0) {
      const double k = state.size * state.h_scale;
      if (!(std::fabs(k) > 1e-12))
        return std::unexpected(
            translate_blocks_refusal("a selected paragraph has no horizontal advance"));
      // TJ numbers are thousandths of the font size and are subtracted, hence the sign: tx = 6 at
      // size 12 and h_scale 1 gives -500.
      adj = -1000 * tx / k;
    }
    if (translate_blocks_too_large(adj) || translate_blocks_too_large(state.rise + ty) ||
        translate_blocks_too_large(tx) || translate_blocks_too_large(ty))
      return std::unexpected(translate_blocks_refusal("the paragraph move is too large"));
    if (show.op >= read->ops.size())
      return std::unexpected(translate_blocks_refusal("a selected text operation is missing"));
    auto replacement = translate_blocks_replacement(read->ops[show.op], state.rise, ty, adj);
    if (!replacement) return std::unexpected(replacement.error());
    edits[show.op] = OpEdit{OpEdit::Kind::Replace, std::move(*replacement)};
  }
  // Each selected operator must have received an edit, or a paragraph would move only in part.
  // This is checked before the new contents are built.
  if (edits.size() != selection.size())
    return std::unexpected(translate_blocks_refusal("a selected text operation cannot be moved"));
  const auto new_bytes = splice(read->pieces, read->ops, edits);
  auto contents = rewritten_contents(document, read->elements, new_bytes);
  if (!contents) return std::unexpected(contents.error());
  return detail::store_page(document, read->page, std::move(*contents), nullptr);
}

}  // namespace folvex_edit::text
