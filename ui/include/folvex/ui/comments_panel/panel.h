#pragma once
// The Comments tab: the body (search field, add box, the cards under their headings) and the
// header's two menus. Neither changes the document: the body hands back at most one edit a
// frame and the header a command id, which the right panel carries out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/comments/prefs.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::canvas {
struct DocView;
}

namespace folvex_ui::comments_panel {

using folvex_platform::window::Frame;

// The summary with its change counter: what the panel keeps is made again when it changes.
struct SummaryRef {
  const folvex_render::inspect::DocInfo& info;
  std::uint64_t changes = 0;
};

// Draws the body inside the panel's scroll area; the last edit made this frame. A clicked card
// puts its page and rectangle into the view's canvas request.
std::optional<folvex_engine::Edit> show(Frame& frame, const theme::Tokens& tokens,
                                        SummaryRef summary, canvas::DocView& view,
                                        const comments::CommentPrefs& prefs, bool can_change);

// The "More options" and "Filter comments" buttons drawn from `right` leftwards on the header
// row at `top`, with their menus; the command chosen (comment.hide_all, comment.summarize,
// comment.export, comment.import), and the buttons' left edge.
struct HeaderResult {
  std::optional<std::string> command;
  float left = 0;
};
HeaderResult header_controls(Frame& frame, SummaryRef summary, canvas::DocView& view,
                             bool comments_hidden, float right, float top);

// The add box's sticky note: the trimmed text at 44 points from the right and 24 from the top of
// the current page as displayed, in the note tool's style; none for blank text or no pages.
std::optional<folvex_engine::Edit> add_box_note(const folvex_render::inspect::DocInfo& summary,
                                                std::size_t current_page,
                                                const comments::CommentPrefs& prefs,
                                                std::string_view text);

}  // namespace folvex_ui::comments_panel
