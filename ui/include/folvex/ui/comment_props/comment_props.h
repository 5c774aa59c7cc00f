#pragma once
// The comment Properties dialog: its state while open, its body with the three tabs, the edits
// its OK makes, the review history it lists, and copying a comment's look into its tool's style.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/annot/edits.h"
#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/comments/prefs.h"
#include "folvex/ui/comments/tools.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::comment_props {

using folvex_annot::Props;

// The dialog's state: the properties as read and as edited, the comment and the open tab.
struct PropsDraft {
  Props initial;
  Props edited;
  std::size_t page = 0;
  std::size_t index = 0;
  std::uint8_t tab = 0;  // 0 Appearance, 1 General, 2 Review History
};

// The edits OK makes, in order: unlock, restyle, fill, info, lock; none, one edit, or one
// "Change comment properties" batch.
std::optional<folvex_engine::Edit> ok_edit(const PropsDraft& draft);
std::vector<folvex_engine::Edit> ok_edits(const PropsDraft& draft);

struct HistoryEntry {
  std::string state, author, date;
  bool operator==(const HistoryEntry&) const = default;
};
// The states the replies of the (page, index) comment gave, in summary order.
std::vector<HistoryEntry> review_history(const std::vector<folvex_render::inspect::Annotation>& records,
                                         std::size_t page, std::size_t index);

// "{state} — {author}  {date}", the state translated.
std::string history_line(const HistoryEntry& entry);

// "None", "Square", …, "Open arrow", "Reverse closed arrow", "Slash" (English).
std::string_view ending_label(folvex_annot::LineEnding ending);
// The default notice: "New {tool} comments will look like this one", the label translated and
// lower-cased except in German.
std::string default_notice(comments::CommentTool tool, std::string_view language);

// The tool's style with the comment's look laid over it: colour and width when the comment
// has them, its opacity, its fill for the rectangle, oval, polygon and cloud tools.
comments::ToolStyle style_from(const Props& props, comments::CommentTool tool,
                               comments::ToolStyle style);

// What the body reports in a frame.
struct BodyResult {
  bool ok = false;
  bool cancel = false;
};
// Draws the dialog's contents; nothing without a draft.
BodyResult body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                std::optional<PropsDraft>& draft,
                const folvex_render::inspect::DocInfo* summary);

// The dialog as the dialog host draws it: the body, then OK's edit applied through the
// application; true when the dialog closes.
bool dialog(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens);

}  // namespace folvex_ui::comment_props
