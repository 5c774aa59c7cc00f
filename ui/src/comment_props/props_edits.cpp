// What OK turns the dialog's differences into, the review history, the labels, and a comment's
// look made its tool's default style.
#include <cmath>

#include "folvex/platform/icu.h"
#include "folvex/ui/comment_props/comment_props.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::comment_props {

namespace {

namespace ed = folvex_engine::edits;
using comments::CommentTool;

constexpr double opacity_epsilon = 0.000001;   // opacity moved back counts as unchanged
constexpr std::uint8_t icon_unchanged = 255;  // the info edit's byte that keeps the icon
constexpr std::string_view batch_label = "Change comment properties";

// Two empty colours count as equal, and an empty one against a set one counts as a difference, so
// adding or clearing a fill is noticed as well as changing it.
bool differs(const std::optional<folvex_annot::Colour>& a,
             const std::optional<folvex_annot::Colour>& b) {
  if (a.has_value() != b.has_value()) return true;
  return a && *a != *b;
}

}  // namespace

// Compares the two states of the draft and emits edits in a fixed order: unlock, style, fill,
// info, lock. Unlocking goes first and locking last, so the edits between them apply while the
// comment is unlocked. A comment locked both before and after gets its other edits with no lock
// edit around them.
std::vector<folvex_engine::Edit> ok_edits(const PropsDraft& d) {
  std::vector<folvex_engine::Edit> out;
  const Props& was = d.initial;
  const Props& now = d.edited;
  if (was.locked && !now.locked) out.emplace_back(ed::SetCommentLocked{d.page, d.index, false});
  if (now.restylable) {
    ed::SetCommentStyle style;
    style.page = d.page;
    style.index = d.index;
    // Only a colour that is present can be sent; a colour that became empty produces no change.
    // Width and line endings follow the same rule.
    if (now.colour && (!was.colour || *was.colour != *now.colour)) style.color = now.colour;
    if (std::abs(now.opacity - was.opacity) > opacity_epsilon) style.opacity = now.opacity;
    if (now.width && (!was.width || *was.width != *now.width)) style.border_width = now.width;
    if (!now.line_endings.empty() && now.line_endings != was.line_endings)
      style.line_endings = now.line_endings;
    // An edit with no style field set is dropped, so an untouched dialog adds nothing to the undo
    // history through this path.
    if (style.color || style.opacity || style.border_width || style.line_endings)
      out.emplace_back(std::move(style));
  }
  // Unlike the colour above, an emptied fill is sent, as an edit that carries no colour.
  if (now.fillable && differs(was.fill, now.fill))
    out.emplace_back(ed::SetCommentFill{now.fill, d.page, d.index});
  ed::SetCommentInfo info;
  info.page = d.page;
  info.index = d.index;
  info.icon = icon_unchanged;
  if (now.author != was.author) info.author = now.author;
  if (now.subject != was.subject) info.subject = now.subject;
  // An icon that became empty leaves the byte at icon_unchanged. Icon values have to stay below
  // 255, or a real choice would read as no change.
  if (now.icon != was.icon && now.icon) info.icon = static_cast<std::uint8_t>(*now.icon);
  if (info.author || info.subject || info.icon != icon_unchanged) out.emplace_back(std::move(info));
  if (now.locked && !was.locked) out.emplace_back(ed::SetCommentLocked{d.page, d.index, true});
  return out;
}

// Nothing changed gives no edit, one change goes out bare, and several are wrapped in one batch. A
// new author together with a fresh lock, for example, becomes a batch of two: the info edit, then
// the lock.
std::optional<folvex_engine::Edit> ok_edit(const PropsDraft& draft) {
  std::vector<folvex_engine::Edit> edits = ok_edits(draft);
  if (edits.empty()) return std::nullopt;
  if (edits.size() == 1) return std::move(edits.front());
  return folvex_engine::Edit(ed::Batch{std::string(batch_label), std::move(edits)});
}

// Works in two passes: the first finds the comment itself, the second collects the replies that
// carry a state, in the order of the records. If page and index name a reply, the result is empty.
std::vector<HistoryEntry> review_history(const std::vector<folvex_render::inspect::Annotation>& records,
                                         std::size_t page, std::size_t index) {
  std::vector<HistoryEntry> out;
  const folvex_render::inspect::Annotation* comment = nullptr;
  for (const auto& a : records)
    if (a.page == page && a.index == index && !a.in_reply_to) {
      comment = &a;
      break;
    }
  // The name must exist before the second pass. Both sides of that comparison are optional, so an
  // empty name would equal the empty in_reply_to of every top-level record.
  if (!comment || !comment->name) return out;
  for (const auto& a : records)
    if (a.in_reply_to == comment->name && a.state)
      out.push_back({*a.state, a.author.value_or(""), a.modified.value_or("")});
  return out;
}

std::string history_line(const HistoryEntry& e) {
  return i18n::fmt(i18n::t("{state} — {author}  {date}"),
                   {{"state", i18n::t(e.state)}, {"author", e.author}, {"date", e.date}});
}

std::string_view ending_label(folvex_annot::LineEnding e) {
  using L = folvex_annot::LineEnding;
  switch (e) {
    case L::None: return "None";
    case L::Square: return "Square";
    case L::Circle: return "Circle";
    case L::Diamond: return "Diamond";
    case L::OpenArrow: return "Open arrow";
    case L::ClosedArrow: return "Closed arrow";
    case L::Butt: return "Butt";
    case L::ROpenArrow: return "Reverse open arrow";
    case L::RClosedArrow: return "Reverse closed arrow";
    case L::Slash: return "Slash";
  }
  return "None";
}

std::string default_notice(CommentTool tool, std::string_view language) {
  std::string label(i18n::t(tool_label(tool)));
  // German nouns keep their capital inside a sentence. Elsewhere the label is lowered, and if
  // lowering yields nothing it stays as it was.
  if (language != "de")
    if (auto lower = folvex_platform::icu::to_lower(label)) label = std::move(*lower);
  return i18n::fmt(i18n::t("New {tool} comments will look like this one"), {{"tool", label}});
}

// Starts from the style passed in, so a colour or width the comment lacks keeps the tool's present
// value.
comments::ToolStyle style_from(const Props& p, CommentTool tool, comments::ToolStyle style) {
  if (p.colour) style.color = *p.colour;
  style.opacity = p.opacity;
  if (p.width) style.width = *p.width;
  const bool fill_tool = tool == CommentTool::Square || tool == CommentTool::Circle ||
                         tool == CommentTool::Polygon || tool == CommentTool::Cloud;
  // The fill is copied even when empty, so a shape without a fill makes no fill the default. Other
  // tools keep the fill they had.
  if (p.fillable && fill_tool) style.fill = p.fill;
  return style;
}

}  // namespace folvex_ui::comment_props
