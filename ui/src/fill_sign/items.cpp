// The edits of typed text and marks, and the check that Fill & Sign text can be drawn.
#include "folvex/ui/fill_sign/items.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.h"
#include "folvex/fonts/text.h"
#include "folvex/ui/comments/drawing.h"

namespace folvex_ui::fill_sign {

namespace s = folvex_annot::shapes;

// Builds the engine edits for typed text and marks, and decides what a closed text box becomes.
// typed and mark both end in new_item, which sets black, no fill and full opacity, and gives text
// a line width of 0. finish trims the box's text, drops it when empty or unchanged, asks
// undrawable for a refusal, and otherwise adds a new item or, for a reopened box, changes the old
// one. made_of recognises such an edit again, so its checks must stay in step with what finish
// builds.
folvex_engine::Edit new_item(std::uint64_t page, folvex_annot::Shape shape, std::string contents,
                             std::string_view author) {
  folvex_annot::NewAnnotation request;
  const bool text_like = std::holds_alternative<s::Typewriter>(shape.value) ||
                         std::holds_alternative<s::TypedSignature>(shape.value);
  request.page = page;
  request.color = {0, 0, 0};
  request.fill = std::nullopt;
  request.opacity = 1;
  request.width = text_like ? 0 : mark_width;
  request.contents = std::move(contents);
  request.author = std::string(author);
  request.shape = std::move(shape);
  return folvex_engine::Edit{folvex_engine::edits::AddComment{std::move(request)}};
}

folvex_engine::Edit typed(std::uint64_t page, UserPoint anchor, std::string_view text,
                          std::string_view author) {
  const auto r = comments::text_box_rect(anchor, text, text_size);
  folvex_annot::Shape shape{s::Typewriter{text_size, {r[0], r[1], r[2], r[3]}}};
  return new_item(page, std::move(shape), std::string(text), author);
}

// Half sizes around the point: a line at (100, 200) gives {82, 198, 118, 202}, the other marks a
// 12 by 12 square. Tools that are not marks give none.
std::optional<std::array<double, 4>> mark_rect(FillTool tool, UserPoint at) {
  double hw = 6, hh = 6;
  switch (tool) {
    case FillTool::Check:
    case FillTool::Cross:
    case FillTool::Dot: break;
    case FillTool::Line:
      hw = 18;
      hh = 2;
      break;
    default: return std::nullopt;
  }
  return std::array<double, 4>{at[0] - hw, at[1] - hh, at[0] + hw, at[1] + hh};
}

std::optional<folvex_engine::Edit> mark(FillTool tool, std::uint64_t page, UserPoint at,
                                        std::string_view author) {
  const auto r = mark_rect(tool, at);
  // Also the guard for the subtraction below: past it the tool is Check, Cross, Dot or Line, so
  // the kind stays within 0 to 3.
  if (!r) return std::nullopt;
  // The mark kinds in the tools' order: checkmark, cross, dot, line.
  const auto kind = static_cast<std::uint8_t>(static_cast<int>(tool) - static_cast<int>(FillTool::Check));
  return new_item(page, folvex_annot::Shape{s::FillSignMark{kind, *r}}, {}, author);
}

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

std::optional<std::string> undrawable(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    // A broken sequence is tested as U+FFFD. The loop ends only because next moves i forward on
    // failure as well.
    if (!utf8::next(text, i, c)) c = U'\uFFFD';
    if (c == U'\t' || c == U'\n' || c == U'\r') continue;
    if (folvex_fonts::win_ansi_byte(c)) continue;
    std::string shown;
    utf8::append(shown, c);
    return fmt::format(
        "The standard fonts can't draw \u201c{}\u201d (U+{:04X}). Only Western European "
        "characters can be added as text for now.",
        shown, static_cast<std::uint32_t>(c));
  }
  return std::nullopt;
}

TypeBox reopen(std::size_t page, std::size_t index, const std::array<double, 4>& rect,
               std::string text) {
  TypeBox box;
  box.page = page;
  // Page y grows upwards, so the smaller x and larger y are the top left corner whichever way the
  // rectangle was stored: {90, 20, 10, 50} gives (10, 50).
  box.anchor = {std::min(rect[0], rect[2]), std::max(rect[1], rect[3])};
  box.focus_request = true;
  box.reopened = index;
  box.caret_to_end = true;
  // Copied before text is moved from below; finish compares against it to see whether anything
  // changed.
  box.placed_text = text;
  box.placed_rect = rect;
  box.text = std::move(text);
  return box;
}

Finished finish(const TypeBox& box, std::string_view author) {
  Finished out;
  const std::string text = trimmed(box.text);
  // Neither an edit nor a refusal, so clearing a reopened box leaves the placed item as it was.
  if (text.empty()) return out;
  if (box.reopened && text == trimmed(box.placed_text)) return out;
  if (auto refusal = undrawable(text)) {
    out.refusal = std::move(refusal);
    return out;
  }
  if (box.reopened) {
    namespace ed = folvex_engine::edits;
    // Measured again from the same anchor, since the new text may need a box of another size.
    const auto r = comments::text_box_rect(box.anchor, text, text_size);
    ed::Batch batch{"Edit Fill & Sign text", {}};
    // The text change must stay first in the batch: made_of looks only at edits[0].
    batch.edits.emplace_back(ed::EditComment{text, box.page, *box.reopened});
    batch.edits.emplace_back(ed::ResizeComment{{r[0], r[1], r[2], r[3]}, box.page, *box.reopened});
    out.edit = folvex_engine::Edit{std::move(batch)};
    return out;
  }
  out.edit = typed(box.page, box.anchor, text, author);
  return out;
}

bool made_of(const TypeBox& box, const folvex_engine::Edit& edit) {
  namespace ed = folvex_engine::edits;
  const std::string text = trimmed(box.text);
  if (const auto* add = std::get_if<ed::AddComment>(&edit.value))
    return !box.reopened && add->request.page == box.page && add->request.contents == text &&
           std::holds_alternative<s::Typewriter>(add->request.shape.value);
  if (const auto* batch = std::get_if<ed::Batch>(&edit.value)) {
    const auto* change =
        batch->edits.empty() ? nullptr : std::get_if<ed::EditComment>(&batch->edits[0].value);
    return box.reopened && change && change->page == box.page && change->index == *box.reopened &&
           change->text == text;
  }
  return false;
}

}  // namespace folvex_ui::fill_sign
