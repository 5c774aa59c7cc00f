/*
 * Helpers for taking shows out of a page's text without moving what follows, and for saving the
 * result. `leftover_of` asks `followed` whether anything still depends on the removed show, then
 * rebuilds its side effects, using `advance_op` for the distance it covered. `store_page` comes
 * last, once the new contents exist.
 */
#include "edit_common.h"

#include <cmath>

#include "folvex/cos/utf8.h"
#include "folvex/edit/rewrite.h"
#include "folvex/fonts/text.h"

namespace folvex_edit::text::detail {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

ResourceCopies resource_copies(const folvex_cos::document::Document& document, const Dict& page) {
  // If the resources can't be read, they stay empty and the fonts are looked up in that empty
  // dictionary.
  ResourceCopies out;
  if (auto resources = page_resources(document, page)) out.resources = std::move(*resources);
  out.fonts = font_dict(document, out.resources);
  return out;
}

bool is_show(const Op& op) {
  return op.operator_ == "Tj" || op.operator_ == "TJ" || op.operator_ == "'" ||
         op.operator_ == "\"";
}

bool followed(const PageText& text, std::size_t op, const std::set<std::size_t>& removed) {
  for (std::size_t i = op + 1; i < text.ops.size(); ++i) {
    const std::string& name = text.ops[i].operator_;
    // Tm sets an absolute position and BT and ET bound the text object, so a displacement made
    // earlier has no effect beyond them.
    if (name == "ET" || name == "BT" || name == "Tm") return false;
    if (removed.contains(i)) continue;
    if (is_show(text.ops[i]) || name == "Td" || name == "TD" || name == "T*") return true;
  }
  return false;
}

std::optional<Op> advance_op(double advance, double size, double h_scale) {
  const double scale = size * h_scale;
  if (advance == 0 || !std::isfinite(advance) || scale == 0 || !std::isfinite(scale))
    return std::nullopt;
  // TJ subtracts its numbers, in thousandths of the font size, hence the minus sign: an advance of
  // 6 at size 12 and scale 1 gives -500.
  return Op::make("TJ", {Object(folvex_cos::object::Array{number(-advance * 1000 / scale)})});
}

Object operand_number(const Op& op, std::size_t i) {
  if (i < op.operands.size() && (op.operands[i].kind() == Object::Kind::Integer ||
                                 op.operands[i].kind() == Object::Kind::Real))
    return op.operands[i];
  return Object(0);
}

bool win_ansi_loses(std::string_view text) {
  bool lost = false;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (c != U'?' && c != U'\t' && !folvex_fonts::win_ansi_byte(c)) lost = true;
  });
  return lost;
}

Dict standard_font(const std::string& base) {
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type1"));
  font.set("BaseFont", Object::name(base));
  font.set("Encoding", Object::name("WinAnsiEncoding"));
  return font;
}

std::vector<Op> leftover_of(const PageText& text, std::size_t op,
                            const std::set<std::size_t>& removed) {
  std::vector<Op> out;
  if (op >= text.ops.size() || !followed(text, op, removed)) return out;
  const Op& show = text.ops[op];
  if (show.operator_ == "'") {
    out.push_back(Op::make("T*", {}));
  } else if (show.operator_ == "\"") {
    // The double quote operator sets word and character spacing that outlast it, and moves to the
    // next line before showing, so these come ahead of the advance.
    out.push_back(Op::make("Tw", {operand_number(show, 0)}));
    out.push_back(Op::make("Tc", {operand_number(show, 1)}));
    out.push_back(Op::make("T*", {}));
  }
  for (const Shown& s : text.shows)
    if (s.op == op) {
      if (auto move = advance_op(s.advance, s.state.size, s.state.h_scale))
        out.push_back(std::move(*move));
      break;
    }
  return out;
}

std::expected<void, EditError> store_page(folvex_cos::document::Document& document,
                                          const folvex_model::pages::Page& page, Object contents,
                                          const Dict* resources) {
  const auto current = document.get(page.id.num);
  // The edit is made on a copy, so the error return below leaves the document untouched.
  Object updated = *current;
  Dict* dict = updated.as_dict_mut();
  if (dict == nullptr)
    if (auto* stream = updated.as_stream_mut()) dict = &stream->dict;
  if (dict == nullptr)
    return std::unexpected(
        EditError::cos(folvex_cos::CosError::not_dictionary(page.id.num, page.id.gen)));
  dict->set("Contents", std::move(contents));
  // Null resources keep the page's present entry.
  if (resources != nullptr) dict->set("Resources", Object(*resources));
  document.set(page.id.num, page.id.gen, std::move(updated));
  return {};
}

}  // namespace folvex_edit::text::detail
