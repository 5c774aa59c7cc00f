#pragma once
// One comment's card in the Comments panel: the header with its avatar and controls, the text
// or the in-place editor, the status badge, the text replies, the reply box and the card menu.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/comments/comment_view.h"
#include "folvex/ui/comments_panel/listing.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::comments_panel {

using folvex_platform::window::Frame;

// What a card reads and where it writes.
struct CardCx {
  const theme::Tokens& tokens;
  const std::vector<Annotation>& records;
  const std::string& author;  // signs replies, status changes and checkmarks
  bool can_change = false;
  comments::CommentView& view;
  std::optional<folvex_engine::Edit>& edit;    // the frame's edit; the card's replaces it
  bool clicked = false;                        // set when the card was clicked this frame
  float& reply_height;  // a reply row's height when last drawn, for the rows out of sight
};

// Draws the card of a top-level comment at the cursor across the available width.
void card(Frame& frame, const Annotation& comment, const Thread& thread, CardCx& cx);

// A 26 × 26 round avatar at the cursor: the kind icon tinted (darkened in the light theme when
// too bright) or the initials in the text colour.
void avatar(Frame& frame, theme::Color text_colour, bool dark, std::optional<std::string_view> icon,
            std::optional<std::string_view> text, theme::Color icon_colour);

// The edits a card makes, by what the user did.
folvex_engine::Edit reply_edit(const Annotation& a, std::string text, const std::string& author);
folvex_engine::Edit status_edit(const Annotation& a, std::uint8_t state, const std::string& author);
folvex_engine::Edit checkmark_edit(const Annotation& a, bool marked, const std::string& author);

}  // namespace folvex_ui::comments_panel
