// The comment entries of the page's context menu.
#include "folvex/ui/comments/context_menu.h"

#include <imgui.h>

#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/comments/drawing.h"
#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::comments {

namespace {

namespace w = folvex_platform::window;
namespace ed = folvex_engine::edits;

// Takes the English text as the translation key. The popup is closed here, so callers only act on
// the result, and a disabled entry never reports a choice.
bool menu_entry(w::Frame& frame, std::string_view english, bool enabled = true) {
  const std::string label(i18n::t(english));
  const bool chosen = w::widgets::menu_item(frame, label.c_str(), nullptr, false, enabled);
  if (chosen && enabled) ImGui::CloseCurrentPopup();
  return chosen && enabled;
}

// Asks for the keyboard focus, so typing can start at once. The comment's index is not set here; a
// caller that edits an existing comment has to add it.
Composer menu_composer(ComposerKind kind, std::size_t page, PagePoint at, std::string text) {
  Composer c;
  c.kind = kind;
  c.page = page;
  c.position = at;
  c.text = std::move(text);
  c.focus_request = true;
  return c;
}

// There is a single action slot per call, so a later write replaces an earlier one.
void hand_back_edit(std::optional<CanvasAction>& action, folvex_engine::Edit edit) {
  action = CanvasAction{CanvasAction::Apply{std::move(edit)}};
}

// A choice leaves by one of two routes: edits, the panel and the properties go out through action,
// while the composer, the selection and the default request are changed in view.
void comment_entries(w::Frame& frame, CommentView& view, std::span<const Annotation> records,
                     const Annotation& a, const CommentPrefs& prefs, bool editable,
                     std::optional<CanvasAction>& action) {
  const MenuStates on = menu_states(a, editable);
  const std::size_t page = a.page, index = a.index;
  if (menu_entry(frame, "Edit text…", on.edit)) {
    view.composer = menu_composer(ComposerKind::EditText, page, {a.rect[2], a.rect[3]},
                                a.contents.value_or(""));
    // Posting an edited text uses this index to name the comment.
    view.composer->index = index;
  }
  if (menu_entry(frame, "Reply", on.reply)) {
    // Replying makes no edit here; it opens the panel and asks for it to scroll to the selected
    // comment.
    view.scroll_to_selection = true;
    action = CanvasAction{CanvasAction::ShowPanel{}};
  }
  // ImGui's EndMenu may be called only when the submenu is open, so it stays inside the branch.
  if (w::widgets::begin_menu(frame, std::string(i18n::t("Set status")).c_str(), on.status)) {
    for (const ReviewState& s : review_states)
      if (menu_entry(frame, s.name)) hand_back_edit(action, ed::SetCommentStatus{prefs.author, page, index, s.value});
    ImGui::EndMenu();
  }
  if (w::widgets::begin_menu(frame, std::string(i18n::t("Colour")).c_str(), on.colour)) {
    std::optional<Rgb> current;
    if (a.color) current = Rgb{(*a.color)[0], (*a.color)[1], (*a.color)[2]};
    if (const auto picked = swatch_grid(frame, current)) {
      ed::SetCommentStyle style;
      style.color = *picked;
      style.page = page;
      style.index = index;
      hand_back_edit(action, std::move(style));
      // A swatch is not a menu_entry, which would close the popup itself.
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndMenu();
  }
  // Read once, so the label and the edit agree: a ticked comment offers removal and sends false.
  const bool is_ticked = ticked(records, a);
  if (menu_entry(frame, is_ticked ? "Remove checkmark" : "Mark with checkmark", on.checkmark))
    hand_back_edit(action, ed::SetCheckmark{prefs.author, page, index, !is_ticked});
  // Copying changes nothing in the document, so it stays enabled when the document is not
  // editable.
  if (menu_entry(frame, "Copy text")) ImGui::SetClipboardText(a.contents.value_or("").c_str());
  ImGui::Separator();
  if (menu_entry(frame, "Delete", on.remove)) {
    // The selection is a page and index, which no longer name this comment once it is deleted.
    view.selection.reset();
    hand_back_edit(action, ed::DeleteComment{page, index});
  }
  if (menu_entry(frame, "Properties…", on.properties))
    action = CanvasAction{CanvasAction::Properties{page, index}};
  if (menu_entry(frame, "Make Current Properties Default", on.make_default))
    view.default_request = CommentRef{page, index};
}

}  // namespace

// The last Marked or Unmarked reply in record order decides, and other states are passed over:
// Marked, Accepted, Unmarked gives false. Without a name the comment cannot be matched, since an
// empty name would equal the empty in_reply_to of top-level records.
bool ticked(std::span<const Annotation> records, const Annotation& comment) {
  if (!comment.name) return false;
  bool marked = false;
  for (const Annotation& r : records) {
    if (r.in_reply_to != comment.name || !r.state) continue;
    if (*r.state == "Marked") marked = true;
    else if (*r.state == "Unmarked") marked = false;
  }
  return marked;
}

// A selected reply gives null just as no selection does, so the menu then shows the page's
// entries.
const Annotation* menu_comment(std::span<const Annotation> records, const CommentView& view) {
  if (!view.selection) return nullptr;
  for (const Annotation& a : records)
    if (a.page == view.selection->first && a.index == view.selection->second)
      return a.in_reply_to ? nullptr : &a;
  return nullptr;
}

// The lock blocks only deletion here. Making the look a default changes no document, so it depends
// on whether a tool matches the comment and not on editable.
MenuStates menu_states(const Annotation& comment, bool editable) {
  MenuStates s;
  s.edit = s.reply = s.status = s.colour = s.checkmark = s.properties = editable;
  s.remove = editable && !comment.locked;
  s.make_default = tool_for(comment).has_value();
  return s;
}

void context_menu(w::Frame& frame, CommentView& view, std::span<const Annotation> records,
                  const CommentPrefs& prefs, bool editable, std::optional<CanvasAction>& action) {
  if (const Annotation* a = menu_comment(records, view)) {
    comment_entries(frame, view, records, *a, prefs, editable, action);
    return;
  }
  // Without a point the entry is not drawn at all; with one but no right to edit it is shown
  // disabled.
  if (const auto spot = view.context_point; spot && menu_entry(frame, "Add a sticky note here", editable))
    view.composer = menu_composer(ComposerKind::Note, spot->first, spot->second, {});
  if (menu_entry(frame, "Comments panel")) action = CanvasAction{CanvasAction::ShowPanel{}};
}

}  // namespace folvex_ui::comments
