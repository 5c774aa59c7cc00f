// A comment's card: frame, header, text or editor, badge, replies, reply box, click handling
// and the card menu. It keeps nothing between frames: the view's comment state holds it all.
#include "folvex/ui/comments_panel/card.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/comments/drawing.h"
#include "folvex/ui/comments_panel/labels.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/field.h"
#include "folvex/ui/panels/left_panel.h"
#include "comments_panel/panel_bits.h"

namespace folvex_ui::comments_panel {

namespace {

namespace w = folvex_platform::window;
namespace ed = folvex_engine::edits;
using theme::Color;

// Draws one comment as a card, from the header down to the reply box, and reports what the user
// did through CardCx and the view's comment state. card() lays the content out first, measures its
// height and only then paints the fill behind it. Nothing is applied to the document here: actions
// build an edit and leave it in cx.edit, which holds one value, so a later action in the same
// frame replaces an earlier one. Selection and drafts changed during a frame mostly show in the
// next, because card() reads its selected and editing flags once at the start.
constexpr float pad_left = 10, pad_right = 8, pad_top = 10, pad_bottom = 10;
// text_indent is the avatar's 26 points plus a gap of 8.
constexpr float avatar_size = 26, text_indent = 34, control = 22, card_radius = 6;
constexpr Color selection_bar{1, 101, 221, 255};
constexpr float menu_min_width = 160;
constexpr float reply_overscan = 100;  // points beyond the visible part a reply row is drawn in

using bits::blank;
using bits::col;
using bits::trimmed;

// One line cut with "…" at `width`, recorded in the tree with its whole text.
void card_line(Frame& frame, std::string_view text, theme::FontId font, Color colour, float x,
              float top, float width) {
  // row_text is given the middle of the line, not its top. The Dummy placed over the same spot
  // afterwards is the ImGui item that record_last_item needs.
  widgets::row_text(text, font, colour, x, top + text::line_height(font) / 2, width);
  ImGui::SetCursorScreenPos(ImVec2(x, top));
  ImGui::Dummy(ImVec2(std::max(width, 1.0f), text::line_height(font)));
  w::widgets::record_last_item(frame, w::Role::Label, text);
}

// Text wrapped within `width` from the cursor, recorded as a label.
void card_wrapped(Frame& frame, std::string_view text, theme::FontId font, Color colour, float width) {
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, col(colour));
  // ImGui takes the wrap position in window coordinates, hence GetCursorPosX and not the screen
  // position used elsewhere here.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(width, 20.0f));
  w::widgets::label(frame, text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

Color accent_of(const Annotation& a, const theme::Tokens& t) {
  if (!a.color) return t.accent;
  const auto& c = *a.color;
  return painted({c[0], c[1], c[2]});
}

// Tests the last submitted item, so it has to be called before another item is added.
void card_tip(std::string_view english) {
  if (ImGui::IsItemHovered()) theme::tooltip_after_delay(i18n::t(english));
}

// The card menu; its entries set the view's fields or hand back an edit.
void card_menu(Frame& frame, const Annotation& a, const Thread& thread, CardCx& cx) {
  ImGui::SetNextWindowSizeConstraints(ImVec2(menu_min_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  // EndPopup may only be called when BeginPopup returned true, so a closed menu leaves here.
  if (!ImGui::BeginPopup("card-menu")) return;
  theme::paint_window_shadow(theme::ShadowKind::Popup);
  const auto item = [&](std::string_view shown, bool enabled = true) {
    const bool chosen = w::widgets::menu_item(frame, std::string(shown).c_str(), nullptr, false,
                                              enabled);
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
  };
  comments::CommentView& v = cx.view;
  const comments::CommentRef key{a.page, a.index};
  // The draft starts as a copy of the comment's text. card() has already worked out its editing
  // flag for this frame, so the editor appears in the next one.
  if (item(i18n::tr_ctx("comment menu", "Edit")))
    v.edit_draft = comments::CommentView::EditDraft{key.first, key.second, a.contents.value_or("")};
  if (w::widgets::begin_menu(frame, std::string(i18n::t("Set status")).c_str())) {
    // In the menu's order; each carries its state's index.
    constexpr std::pair<std::string_view, std::uint8_t> states[] = {
        {"None", 0}, {"Accepted", 1}, {"Cancelled", 3}, {"Completed", 4}, {"Rejected", 2}};
    for (const auto& [name, index] : states)
      if (item(i18n::t(name))) cx.edit = status_edit(a, index, cx.author);
    ImGui::EndMenu();
  }
  // The label and the edit both follow thread.checked: a checked comment offers removal and sends
  // false.
  if (item(i18n::t(thread.checked ? "Remove checkmark" : "Mark with checkmark")))
    cx.edit = checkmark_edit(a, !thread.checked, cx.author);
  if (item(i18n::t("Copy text"))) ImGui::SetClipboardText(a.contents.value_or("").c_str());
  if (item(i18n::t("Properties…"))) v.props_request = key;
  // Greyed out for an annotation that tool_for maps to no comment tool.
  if (item(i18n::t("Make Current Properties Default"), comments::tool_for(a).has_value()))
    v.default_request = key;
  ImGui::Separator();
  if (item(i18n::t("Delete"), !a.locked)) {
    // The selection names a page and index, which would no longer stand for this comment once it
    // is deleted. The card itself still finishes this frame in its selected layout.
    v.selection.reset();
    cx.edit = folvex_engine::Edit(ed::DeleteComment{a.page, a.index});
  }
  ImGui::EndPopup();
}

// A mark of `size` ending at `right` in the header row, with its hover text; its left edge.
float header_mark(Frame& frame, std::string_view icon, Color colour, float size,
                  std::string_view english, float right, float top) {
  // Centres the mark on the avatar's height: a size of 14 starts (26 - 14) / 2 = 6 below top.
  const float x = right - size, y = top + (avatar_size - size) / 2;
  icons::paint(frame, w::Rect{{x, y}, {x + size, y + size}}, icon, colour, size);
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  ImGui::Dummy(ImVec2(size, size));
  w::widgets::record_last_item(frame, w::Role::Label, i18n::t(english));
  card_tip(english);
  return x;
}

// The header's right-hand controls from `right` leftwards; their left edge.
float header_controls_of(Frame& frame, const Annotation& a, const Thread& thread, CardCx& cx,
                         bool selected, float right, float top) {
  const theme::Tokens& t = cx.tokens;
  const float spacing = 4;
  // x is the left edge of what has been placed so far. With right = 300 the menu button takes 278
  // to 300 and the checkmark button 252 to 274, leaving x = 248; a lock of 13 then starts at 235
  // and 231 is returned.
  float x = right;
  // A selected card that can't be changed falls through to the plain mark, so its checkmark stays
  // visible without being a button.
  const bool controls = selected && cx.can_change;
  if (controls) {
    x -= control;
    ImGui::SetCursorScreenPos(ImVec2(x, top + (avatar_size - control) / 2));
    if (icons::button(frame, "ellipsis", false, i18n::t("More"), control).clicked)
      ImGui::OpenPopup("card-menu");
    // Read straight after the button, while it is still ImGui's last item. The pivot (1, 0) puts
    // the menu's top right corner at this point.
    const ImVec2 below(ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y + 2);
    ImGui::SetNextWindowPos(below, ImGuiCond_Appearing, ImVec2(1, 0));
    // Called at the same ID level as OpenPopup, since ImGui finds a popup by its name hashed with
    // the ID stack. The ID that card() pushes keeps the menus of different cards apart.
    card_menu(frame, a, thread, cx);
    x -= spacing + control;
    ImGui::SetCursorScreenPos(ImVec2(x, top + (avatar_size - control) / 2));
    const std::string_view hover = thread.checked ? "Remove checkmark" : "Mark with checkmark";
    if (icons::button(frame, "circle-check", thread.checked, i18n::t(hover), control).clicked)
      cx.edit = checkmark_edit(a, !thread.checked, cx.author);
    x -= spacing;
  } else if (thread.checked) {
    x = header_mark(frame, "circle-check", t.accent, 14, "Marked", x, top) - spacing;
  }
  if (a.locked) x = header_mark(frame, "lock", t.text_muted, 13, "Locked", x, top) - spacing;
  return x;
}

// Draws one reply from the cursor down and leaves the cursor below it; card() takes the row's
// height from that position.
void reply_row(Frame& frame, const Annotation& r, const theme::Tokens& t, float left,
               float right) {
  const float top = ImGui::GetCursorScreenPos().y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddLine(ImVec2(left + 12, top - 14), ImVec2(left + 12, top - 2), col(t.border), 1.5f);
  ImGui::SetCursorScreenPos(ImVec2(left, top));
  const std::string letters = initials(r.author);
  // Initials stand in for the icon here, so the last argument, the icon colour, has no effect.
  avatar(frame, t.text, t.kind == theme::ThemeKind::Dark, std::nullopt, letters, t.text);
  const float x = left + text_indent;
  const float width = std::max(right - x, 20.0f);
  const theme::FontId name_font = theme::semibold(12);
  const std::string name = r.author ? *r.author : std::string(i18n::t("Reply"));
  // The name takes what it needs up to the full width, and the date gets the rest. In a width of
  // 200, a name_w of 60 puts the date at x + 68 with 132 left; a name that fills the row leaves
  // out the date.
  const float name_w = std::min(text::width(name_font, name) + 1, width);
  card_line(frame, name, name_font, t.text, x, top, name_w);
  if (r.modified && name_w + 8 < width)
    card_line(frame, *r.modified, theme::FontId{theme::Family::Proportional, 11}, t.text_muted,
             x + name_w + 8, top + 1, width - name_w - 8);
  ImGui::SetCursorScreenPos(ImVec2(x, top + text::line_height(name_font) + 2));
  card_wrapped(frame, r.contents.value_or(""), theme::FontId{theme::Family::Proportional, 12.5f},
          t.text, width);
  // A short reply still takes the avatar's height, so the next row can't overlap the circle.
  const float bottom = std::max(ImGui::GetItemRectMax().y, top + avatar_size);
  ImGui::SetCursorScreenPos(ImVec2(left, bottom));
  // An item must follow SetCursorScreenPos for ImGui to count the moved position in the window's
  // content size.
  ImGui::Dummy(ImVec2(0, 0));
}

}  // namespace

folvex_engine::Edit reply_edit(const Annotation& a, std::string text, const std::string& author) {
  return ed::ReplyToComment{std::move(text), author, a.page, a.index};
}

// The state is the index paired with each name in card_menu, not the place in the menu: Rejected
// is 2 though it is listed last.
folvex_engine::Edit status_edit(const Annotation& a, std::uint8_t state,
                                const std::string& author) {
  return ed::SetCommentStatus{author, a.page, a.index, state};
}

// marked is the state wanted afterwards, so callers pass the opposite of thread.checked to toggle.
folvex_engine::Edit checkmark_edit(const Annotation& a, bool marked, const std::string& author) {
  return ed::SetCheckmark{author, a.page, a.index, marked};
}

// Takes an icon or a short text, each drawn centred on the circle: the card header passes an icon,
// reply rows pass initials. The Dummy reserves the full square, so the cursor moves on below it.
void avatar(Frame& frame, Color text_colour, bool dark, std::optional<std::string_view> icon,
            std::optional<std::string_view> text, Color icon_colour) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(avatar_size, avatar_size));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 centre(at.x + avatar_size / 2, at.y + avatar_size / 2);
  dl->AddCircleFilled(centre, 12, dark ? IM_COL32(85, 85, 85, 255) : IM_COL32(216, 216, 216, 255));
  if (icon) {
    const float half = 13.0f / 2;
    // An icon name missing from the icon set is replaced by "square", so the circle is not left
    // empty.
    const bool known = std::ranges::find(icons::names(), *icon) != icons::names().end();
    icons::paint(frame, w::Rect{{centre.x - half, centre.y - half}, {centre.x + half, centre.y + half}},
                 known ? *icon : "square", avatar_tint(icon_colour, dark), 13);
  }
  if (text) {
    const theme::FontId font = theme::semibold(10.5f);
    std::string scratch;
    const std::string_view shown = text::displayed(*text, scratch);
    text::draw(dl, font, centre.x - text::width(font, shown) / 2,
               centre.y - text::line_height(font) / 2, text_colour, shown);
  }
}

void card(Frame& frame, const Annotation& a, const Thread& thread, CardCx& cx) {
  const theme::Tokens& t = cx.tokens;
  comments::CommentView& v = cx.view;
  const comments::CommentRef key{a.page, a.index};
  const bool selected = v.selection == key;
  const bool editing = v.edit_draft && v.edit_draft->page == a.page && v.edit_draft->index == a.index;
  const std::string id = fmt::format("{}:{}", a.page, a.index);
  // The widgets inside have fixed names such as "##comment-edit"; page and index in the ID keep
  // them distinct between cards.
  ImGui::PushID(id.c_str());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The fill goes under the content, which is drawn first to learn the card's height.
  dl->ChannelsSplit(2);
  // Channel 1 holds the content and channel 0 the fill. ChannelsMerge puts 0 underneath, although
  // it is painted last.
  dl->ChannelsSetCurrent(1);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 60.0f);
  const float left = origin.x + pad_left, right = origin.x + width - pad_right;
  const float top = origin.y + pad_top;
  const std::string kind(i18n::t(kind_label(a)));
  const std::string hover = i18n::fmt(i18n::t("{kind} — click to show it on the page"),
                                      {{"kind", kind}});

  // Header row.
  ImGui::SetCursorScreenPos(ImVec2(left, top));
  avatar(frame, t.text, t.kind == theme::ThemeKind::Dark, kind_icon(a.subtype), std::nullopt,
         accent_of(a, t));
  // Comes before the author's name, because the edge it returns decides how much room name and
  // date have.
  const float controls_left = header_controls_of(frame, a, thread, cx, selected, right, top);
  const float x = left + text_indent;
  const theme::FontId author_font = theme::semibold(12.5f);
  const std::string author = a.author ? *a.author : std::string(i18n::t("Unknown author"));
  const float room = std::max(controls_left - x, 10.0f);
  const float author_w = std::min(text::width(author_font, author) + 1, room);
  const float text_top = top + (avatar_size - text::line_height(author_font)) / 2;
  card_line(frame, author, author_font, t.text, x, text_top, author_w);
  if (a.modified && author_w + 8 < room)
    card_line(frame, *a.modified, theme::FontId{theme::Family::Proportional, 11}, t.text_muted,
             x + author_w + 8, text_top + 1, room - author_w - 8);
  // A selected card is clicked on its header only, so that its fields keep their clicks.
  bool pressed = false, double_clicked = false;
  if (selected) {
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y));
    // Stops 2 points short of the header controls, so that the click area does not cover them.
    const auto r = widgets::clickable(frame, "card", id, hover,
                                      {std::max(controls_left - 2 - origin.x, 1.0f),
                                       pad_top + avatar_size});
    pressed = r.clicked;
    double_clicked = r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    if (r.hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      theme::tooltip_after_delay(hover);
    }
  }

  // Text block.
  const float text_x = left + text_indent;
  const float text_w = std::max(right - text_x, 20.0f);
  ImGui::SetCursorScreenPos(ImVec2(text_x, top + avatar_size + 4));
  if (editing) {
    // Puts the keyboard in the editor as soon as it appears. While another item is active, such as
    // a button being pressed, the focus is left alone.
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    ImGui::PushStyleColor(ImGuiCol_FrameBg, col(t.field));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::InputTextMultiline("##comment-edit", &v.edit_draft->text,
                              ImVec2(text_w, ImGui::GetTextLineHeight() * 2 +
                                                 ImGui::GetStyle().FramePadding.y * 2));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, i18n::t("Edit comment"));
    node.text = v.edit_draft->text;
    // After an item ImGui returns to the start of the window's line, so the text indent has to be
    // set again for the buttons.
    ImGui::SetCursorScreenPos(ImVec2(text_x, ImGui::GetCursorScreenPos().y));
    // Save, Cancel and Escape all end the editing, but only Save leaves an edit. The draft is
    // reset after all three are handled, because Save still reads its text.
    bool end = false;
    if (widgets::pill_button(frame, i18n::t("Save"), true).clicked) {
      cx.edit = folvex_engine::Edit(ed::EditComment{v.edit_draft->text, a.page, a.index});
      end = true;
    }
    ImGui::SameLine(0, 8);
    if (widgets::pill_button(frame, i18n::t("Cancel"), false).clicked) end = true;
    if (frame.consume_key(w::Key::Escape)) end = true;
    if (end) v.edit_draft.reset();
  } else {
    // A redaction mark shows what it covers, as the Redact pane lists it.
    const bool mark = a.subtype == "Redact";
    const bool has_text = a.contents && !a.contents->empty();
    const theme::FontId font{has_text ? theme::Family::Proportional : theme::Family::Proportional, 13};
    // A redaction mark takes its text from redaction_mark_text even without contents. Any other
    // comment without text shows its kind, in the muted colour.
    const std::string shown = mark ? panels::redaction_mark_text(a.contents)
                              : has_text ? *a.contents
                                         : kind;
    const Color colour = has_text ? t.text : t.text_muted;
    // Selecting a card opens its text out to full length; otherwise it is one cut line, which
    // keeps the list compact.
    if (selected) card_wrapped(frame, shown, font, colour, text_w);
    else card_line(frame, shown, font, colour, text_x, ImGui::GetCursorScreenPos().y, text_w);
  }
  if (const auto badge = badge_for(thread.status)) {
    // ImGui adds ItemSpacing.y after the Dummy, so the gap comes to 4 in all: a spacing of 3 makes
    // the Dummy 1 high.
    ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
    const float y = ImGui::GetCursorScreenPos().y;
    icons::paint(frame, w::Rect{{text_x, y}, {text_x + 13, y + 13}}, badge->icon, badge->colour, 13);
    card_line(frame, i18n::t(thread.status), theme::medium(11.5f), badge->colour, text_x + 18, y,
             text_w - 18);
  }

  // Text replies: only the rows in sight are laid out, the others take the height rows had.
  for (const std::size_t r : thread.text_replies) {
    // Replies are held as indices into cx.records; one beyond its end is skipped.
    if (r >= cx.records.size()) continue;
    const float y = ImGui::GetCursorScreenPos().y + 8;
    ImGui::SetCursorScreenPos(ImVec2(left, y));
    // IsRectVisible measures from the cursor, so the overscan reaches downwards and keeps a row
    // above the view that may be taller than the estimate. With reply_height 40, a row starting
    // 130 above the visible part is still laid out; one starting 150 above is not.
    if (!ImGui::IsRectVisible(ImVec2(right - left, cx.reply_height + reply_overscan))) {
      ImGui::SetCursorScreenPos(ImVec2(left, y + cx.reply_height));
      continue;
    }
    reply_row(frame, cx.records[r], t, left, right);
    // The height of the row just drawn becomes the estimate for rows skipped after it. At least 1
    // is kept, so skipped rows still move the cursor on.
    cx.reply_height = std::max(ImGui::GetCursorScreenPos().y - y, 1.0f);
  }

  // Reply box.
  if (selected && cx.can_change) {
    ImGui::SetCursorScreenPos(ImVec2(text_x, ImGui::GetCursorScreenPos().y + 8));
    ImGui::SetNextItemWidth(text_w);
    panels::labelled_field(frame, "##comment-reply", i18n::t("Add a reply"), v.reply_draft);
    // Enter ends a one-line field, so both conditions hold in the same frame. Losing the focus
    // through a click elsewhere does not post. This has to follow the field directly, as it asks
    // about the last item.
    const bool entered = ImGui::IsItemDeactivated() && frame.key_pressed(w::Key::Enter);
    // The hint is painted on the draw list and is no item, so the item rectangle read here is
    // still the field's.
    if (v.reply_draft.empty()) {
      const ImVec2 pad = ImGui::GetStyle().FramePadding;
      dl->AddText(ImVec2(ImGui::GetItemRectMin().x + pad.x, ImGui::GetItemRectMin().y + pad.y),
                  col(t.text_muted), std::string(i18n::t("Add a reply")).c_str());
    }
    const bool can_post = !blank(v.reply_draft);
    const std::string post(i18n::t("Post"));
    ImGui::SetCursorScreenPos(ImVec2(right - widgets::pill_width(post), ImGui::GetCursorScreenPos().y));
    ImGui::BeginDisabled(!can_post);
    const bool clicked = widgets::pill_button(frame, post, false).clicked;
    ImGui::EndDisabled();
    // can_post is tested again because the disabled state only stops the button, not Enter in the
    // field.
    if (can_post && (clicked || entered)) {
      // The trimmed copy is taken before the draft is cleared on the next line.
      cx.edit = reply_edit(a, trimmed(v.reply_draft), cx.author);
      v.reply_draft.clear();
    }
  }

  // The cursor already stands one ItemSpacing.y below the last item, so that is taken off before
  // the padding is added.
  const float bottom = ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y + pad_bottom;
  // A card is never lower than 10 + 26 + 10 = 46, the header with its padding.
  const ImVec2 end(origin.x + width, std::max(bottom, origin.y + pad_top + avatar_size + pad_bottom));
  // Any other card is clicked anywhere on it.
  if (!selected) {
    // Submitted last because the height is only now known. It shares the name "card" with the
    // header's click area, but a frame submits just one of the two.
    ImGui::SetCursorScreenPos(origin);
    const auto r = widgets::clickable(frame, "card", id, hover, {width, end.y - origin.y});
    pressed = r.clicked;
    double_clicked = r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    if (r.hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      theme::tooltip_after_delay(hover);
    }
  }
  dl->ChannelsSetCurrent(0);
  if (selected) {
    // The fill goes first and the 4-point bar over it, both in the lower channel.
    dl->AddRectFilled(origin, end, col(quarn_ui::scaled(t.hover, 0.7f)), card_radius);
    dl->AddRectFilled(origin, ImVec2(origin.x + 4, end.y), col(selection_bar), card_radius,
                      ImDrawFlags_RoundCornersLeft);
  }
  dl->ChannelsMerge();
  dl->AddLine(ImVec2(origin.x + 10, end.y + 2), ImVec2(end.x - 10, end.y + 2), col(t.divider), 1);
  ImGui::SetCursorScreenPos(ImVec2(origin.x, end.y + 2));
  // With the spacing ImGui adds, the Dummy moves the cursor by 6, so the next card starts 8 below
  // this one's end.
  ImGui::Dummy(ImVec2(width, 5 - ImGui::GetStyle().ItemSpacing.y + 1));

  // Handled after all drawing, so one frame never mixes two layouts. The reply draft is a single
  // field shared by the cards, and clearing it keeps text begun on one from turning up under
  // another.
  if (pressed || double_clicked) {
    v.selection = key;
    v.reply_draft.clear();
    cx.clicked = true;
  }
  // Opening the editor replaces any draft already held, as the view has room for one.
  if (double_clicked && cx.can_change)
    v.edit_draft = comments::CommentView::EditDraft{key.first, key.second, a.contents.value_or("")};
  ImGui::PopID();
}

}  // namespace folvex_ui::comments_panel
