#pragma once
// The note composer: a small floating editor beside a point of a page in which the text of a new
// sticky note, text box, callout, inserted text or replacement is typed, or a comment's text is
// edited; posting turns it into one edit.
#include <optional>
#include <string_view>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/comments/page_cx.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::comments {

constexpr float composer_width = 260.0f;   // the text field's width
constexpr float composer_offset = 12.0f;   // right of the anchor's screen point
constexpr double text_box_font = 12.0, callout_font = 10.0;
constexpr double caret_half_width = 4.0, caret_height = 8.0;  // page units around the point

// The kind's title and the hint of its empty text field (English; translated when shown).
std::string_view composer_title(ComposerKind kind);
std::string_view composer_hint(ComposerKind kind);
// Whether Post is offered: some text that is not white space, or any text when editing.
bool can_post(const Composer& c);
// The knee of a callout's leader: halfway between the tip and the box edge that faces it (the
// middle of the box when the tip lies within its width), at the height of the box's centre.
PagePoint callout_knee(const PageRect& box, PagePoint tip);
// The edit that posting makes: the text trimmed of trailing white space, by kind. A replacement
// takes the marked text's quadrilaterals; without them nothing is made.
std::optional<folvex_engine::Edit> post(const Composer& c, const CommentPrefs& prefs,
                                        std::optional<std::vector<Quad>>& replace_quads);

// Shows the composer of the view, when its page is among cx's pages shown this frame (`cx` is the
// context of the composer's page, or none when that page is not shown: the composer waits).
// Post and Ctrl+Enter post, Cancel and Escape cancel; the edit posting made is returned, and the
// view's placed_with_tool is set for a new comment.
std::optional<folvex_engine::Edit> composer(folvex_platform::window::Frame& frame,
                                            CommentView& view, const PageCx* cx,
                                            const CommentPrefs& prefs, std::string_view id);

}  // namespace folvex_ui::comments
