#pragma once
// The comment part of the page's context menu: the selected comment's entries (edit, reply,
// status, colour, checkmark, copy, delete, properties, make default) or, with none selected,
// adding a sticky note at the clicked spot and the Comments panel.
#include <optional>
#include <span>

#include "folvex/ui/comments/comment_view.h"
#include "folvex/ui/comments/page_cx.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::comments {

// Whether the comment carries a checkmark: among its replies (in list order) the last one whose
// state is "Marked" or "Unmarked" says "Marked". A comment without a name has no replies.
bool ticked(std::span<const Annotation> records, const Annotation& comment);

// The view's selected comment among the records: same page and position, and not a reply.
const Annotation* menu_comment(std::span<const Annotation> records, const CommentView& view);

// Which entries of a selected comment's menu take a click.
struct MenuStates {
  bool edit = false, reply = false, status = false, colour = false, checkmark = false;
  bool copy = true, remove = false, properties = false, make_default = false;
  bool operator==(const MenuStates&) const = default;
};
MenuStates menu_states(const Annotation& comment, bool editable);

// The review states in the menu's order, each with its value in the status edit.
struct ReviewState {
  std::string_view name;  // English, translated when shown
  std::uint8_t value;
};
inline constexpr ReviewState review_states[] = {
    {"None", 0}, {"Accepted", 1}, {"Cancelled", 3}, {"Completed", 4}, {"Rejected", 2}};

// Draws the entries into the open menu. Each entry acts once and closes the menu: it changes
// the view's comment state or leaves its edit or request in `action` (the last one wins).
void context_menu(folvex_platform::window::Frame& frame, CommentView& view,
                  std::span<const Annotation> records, const CommentPrefs& prefs, bool editable,
                  std::optional<CanvasAction>& action);

}  // namespace folvex_ui::comments
