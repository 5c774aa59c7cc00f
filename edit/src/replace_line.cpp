// Replacing one text line in place: its first show draws the new text, its other shows and
// those of lines lying over it go.
#include <fmt/format.h>

#include "edit_common.h"
#include "folvex/cos/utf8.h"
#include "folvex/edit/fallback_fonts.h"
#include "folvex/edit/rewrite.h"
#include "folvex/fonts/text.h"

namespace folvex_edit::text {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// What the replaced operator did before showing, so that the new "Tj" does it too.
std::vector<Op> prefix_of(const Op& op) {
  // The ' operator moves to the next line before it shows; without T* the new text would land on
  // the line above.
  if (op.operator_ == "'") return {Op::make("T*", {})};
  // The operands of " are word spacing, character spacing and string, and both spacings stay in
  // force for later shows, so they are set again here.
  if (op.operator_ == "\"")
    return {Op::make("Tw", {detail::operand_number(op, 0)}),
            Op::make("Tc", {detail::operand_number(op, 1)}), Op::make("T*", {})};
  return {};
}

}  // namespace

// Returns the name of the substitute font, or nothing when the line's own font shows the new text.
// The fonts are tried in the order own font, Type3 fallback, standard font. Errors return before
// store_page writes the page.
std::expected<std::optional<std::string>, EditError> replace_line_with_limit(
    folvex_cos::document::Document& document, std::uint64_t page, std::uint64_t line_index,
    std::string_view new_text) {
  // 1: line breaks become spaces, nothing else changes.
  std::string text(new_text);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  // 2-4: the page read once.
  auto read = detail::read_page_text(document, page);
  if (!read) return std::unexpected(read.error());
  const detail::PageText& pt = *read;
  // The index counts from 0, the message from 1.
  if (line_index >= pt.lines.size())
    return std::unexpected(EditError::message_of(
        fmt::format("page {} has no line {}", page + 1, line_index + 1)));
  const TextLine& line = pt.lines[line_index];
  detail::ResourceCopies copies = detail::resource_copies(document, pt.page.dict);
  // 5
  if (line.ops.empty() || line.ops.front() >= pt.ops.size())
    return std::unexpected(EditError::message_of("the page's content changed"));
  const std::size_t first = line.ops.front();
  // 6
  std::optional<std::string> own_bytes;
  // own_bytes stays empty when the font resource is missing or can't encode the text, and that
  // leads to the fallbacks.
  if (const Object* value = copies.fonts.get(line.font)) {
    const auto resolved = document.resolve(*value);
    if (const Dict* dict = resolved->dict_or_stream_dict())
      own_bytes = folvex_fonts::pdf::Metrics::from_dict(document, *dict).encode(text);
  }
  // 7-8: the replacement.
  std::vector<Op> replacement = prefix_of(pt.ops[first]);
  std::optional<std::string> substitute;
  bool font_added = false;
  // The size operand of the Tf in force is preferred, because the new Tf stands under the same
  // matrices; line.size is used when none is found.
  const auto size = [&] {
    return number(font_size_before(pt.ops, first).value_or(line.size));
  };
  if (own_bytes) {
    replacement.push_back(Op::make("Tj", {Object::string(*own_bytes)}));
  } else if (needs_type3(text)) {
    auto fallback = type3_font(document, copies.fonts, text);
    if (!fallback) return std::unexpected(fallback.error());
    auto runs = type3_encode(*fallback, text);
    if (!runs)
      return std::unexpected(EditError::message_of(
          fmt::format("\"{}\" can't be shown by the Japanese fallback", text)));
    // The text may need several fallback fonts, so each run selects its own before showing.
    for (auto& [name, bytes] : *runs) {
      replacement.push_back(Op::make("Tf", {Object::name(name), size()}));
      replacement.push_back(Op::make("Tj", {Object::string(bytes)}));
    }
    // Later shows may rely on the Tf that was in force, so the line's font is selected again after
    // the substitute.
    replacement.push_back(Op::make("Tf", {Object::name(line.font), size()}));
    substitute = fmt::format("{} Type3", fallback->family);
    font_added = true;
  } else {
    // Refusing here keeps characters from being lost in the win_ansi conversion below.
    if (detail::win_ansi_loses(text))
      return std::unexpected(EditError::message_of(fmt::format(
          "\"{}\" has characters neither {} nor Helvetica can show", text, line.base_font)));
    const std::string base =
        added::base_font(source_family(line.base_font), line.bold, line.italic);
    // Helvetica-Bold becomes QvEdHelveticaBold. The name depends on the base font alone, so a
    // second replacement with the same base sets the same entry again.
    std::string name = "QvEd" + base;
    std::erase(name, '-');
    replacement.push_back(Op::make("Tf", {Object::name(name), size()}));
    replacement.push_back(Op::make("Tj", {Object::string(folvex_fonts::win_ansi(text))}));
    replacement.push_back(Op::make("Tf", {Object::name(line.font), size()}));
    copies.fonts.set(name, Object(detail::standard_font(base)));
    substitute = base;
    font_added = true;
  }
  // 9-10: the removed operators and the edits.
  std::set<std::size_t> removed = coincident_ops(pt.lines, {line.bbox});
  // The set has to be complete before the loop, because leftover_of is given all removed operators
  // for each one. An operator found both ways is held once.
  removed.insert(line.ops.begin(), line.ops.end());
  std::map<std::size_t, OpEdit> edits;
  for (std::size_t index : removed)
    if (index != first)
      edits[index] = {OpEdit::Kind::Replace, detail::leftover_of(pt, index, removed)};
  // The first operator is in removed too, but the loop skips it: its place in the stream is where
  // the new text is drawn.
  edits[first] = {OpEdit::Kind::Replace, std::move(replacement)};
  const auto bytes = splice(pt.pieces, pt.ops, edits);
  auto contents = rewritten_contents(document, pt.elements, bytes);
  if (!contents) return std::unexpected(contents.error());
  // 11-12
  if (font_added) copies.resources.set("Font", Object(copies.fonts));
  // Without an added font the resources are unchanged, so none are passed on for storing.
  auto stored = detail::store_page(document, pt.page, std::move(*contents),
                                   font_added ? &copies.resources : nullptr);
  if (!stored) return std::unexpected(stored.error());
  return substitute;
}

}  // namespace folvex_edit::text
