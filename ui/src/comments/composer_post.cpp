// What posting the composer makes, by kind, and the callout's knee.
#include <algorithm>

#include "folvex/annot/request.h"
#include "folvex/ui/comments/composer.h"
#include "folvex/ui/comments/drawing.h"

namespace folvex_ui::comments {

namespace {

// Matches ASCII characters only. No byte of a multi-byte UTF-8 character equals one of these, so
// trimming cannot cut a character in half.
bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Leading white space is kept, and a text of nothing but white space becomes empty.
std::string trimmed_end(std::string_view s) {
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return std::string(s);
}

folvex_annot::MarkStyle mark_style(const CommentPrefs& prefs, CommentTool tool) {
  const ToolStyle s = prefs.style_for(tool);
  return {s.color, s.opacity, s.width};
}

}  // namespace

std::string_view composer_title(ComposerKind kind) {
  switch (kind) {
    case ComposerKind::Note: return "Sticky note";
    case ComposerKind::TextBox: return "Text box";
    case ComposerKind::Callout: return "Callout";
    case ComposerKind::Insert: return "Inserted text";
    case ComposerKind::Replacement: return "Replacement text";
    case ComposerKind::EditText: return "Edit comment";
  }
  return "Sticky note";
}

std::string_view composer_hint(ComposerKind kind) {
  switch (kind) {
    case ComposerKind::Note:
    case ComposerKind::EditText: return "Add a comment";
    case ComposerKind::TextBox:
    case ComposerKind::Callout: return "Type text";
    case ComposerKind::Insert: return "Text to insert";
    case ComposerKind::Replacement: return "Replacement text";
  }
  return "Add a comment";
}

// An existing comment may be emptied, so EditText can always be posted. For the other kinds all_of
// is true for an empty text too, which refuses empty and blank alike.
bool can_post(const Composer& c) {
  return c.kind == ComposerKind::EditText || !std::ranges::all_of(c.text, white);
}

// The knee lies at the box's middle height, halfway between the tip and the nearer side, or the
// box's centre when the tip is between the sides. For a box from (100, 100) to (200, 140) and a
// tip at (40, 300), kx is 100 and the knee (70, 120).
PagePoint callout_knee(const PageRect& box, PagePoint tip) {
  double kx = (box[0] + box[2]) / 2;
  if (tip[0] < box[0]) kx = box[0];
  if (tip[0] > box[2]) kx = box[2];
  return {(kx + tip[0]) / 2, (box[1] + box[3]) / 2};
}

// Only a replacement touches replace_quads, and it empties the caller's copy. The other kinds work
// from the composer and the preferences alone.
std::optional<folvex_engine::Edit> post(const Composer& c, const CommentPrefs& prefs,
                                        std::optional<std::vector<Quad>>& replace_quads) {
  namespace s = folvex_annot::shapes;
  namespace ed = folvex_engine::edits;
  std::string text = trimmed_end(c.text);
  const auto [x, y] = c.position;
  switch (c.kind) {
    case ComposerKind::Note:
      return new_comment(c.page, prefs, CommentTool::Note,
                         folvex_annot::Shape{s::Note{{x, y}, folvex_annot::NoteIcon::Comment}},
                         std::move(text));
    case ComposerKind::TextBox: {
      // The box is measured from the text, so this has to come before the text is moved into the
      // comment.
      const PageRect r = text_box_rect(c.position, text, text_box_font);
      return new_comment(c.page, prefs, CommentTool::FreeText,
                         folvex_annot::Shape{s::TextBox{text_box_font, r}}, std::move(text));
    }
    case ComposerKind::Callout: {
      const PageRect r = text_box_rect(c.position, text, callout_font);
      const PagePoint knee = callout_knee(r, c.tip);
      s::Callout shape{folvex_annot::LineEnding::OpenArrow, r, knee, c.tip, callout_font};
      return new_comment(c.page, prefs, CommentTool::Callout, folvex_annot::Shape{shape},
                         std::move(text));
    }
    case ComposerKind::Insert: {
      // The caret box is centred on x, with the clicked position on its edge of greater y.
      const s::Corners r{x - caret_half_width, y - caret_height, x + caret_half_width, y};
      return new_comment(c.page, prefs, CommentTool::Caret, folvex_annot::Shape{s::Caret{r}},
                         std::move(text));
    }
    case ComposerKind::Replacement: {
      // Takes the quads out of the caller's state, so the same selection cannot be replaced twice.
      // Without any quads there is nothing to strike and no edit is made.
      auto quads = std::exchange(replace_quads, std::nullopt);
      if (!quads || quads->empty()) return std::nullopt;
      ed::ReplaceText r;
      // One edit carries two looks: the struck text uses the Replace tool's style, the inserted
      // text the Caret tool's.
      r.strike_appearance = mark_style(prefs, CommentTool::Replace);
      r.insert_appearance = mark_style(prefs, CommentTool::Caret);
      r.quads = std::move(*quads);
      r.replacement = std::move(text);
      r.page = c.page;
      r.author = prefs.author;
      return folvex_engine::Edit{std::move(r)};
    }
    case ComposerKind::EditText:
      // This kind relies on c.index, so whoever opens the composer for it must have set the index.
      return folvex_engine::Edit{ed::EditComment{std::move(text), c.page, c.index}};
  }
  return std::nullopt;
}

}  // namespace folvex_ui::comments
