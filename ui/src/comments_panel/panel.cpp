// The Comments tab's body: the search field, the add box, the empty states and the listed
// cards under their headings. Only the entries inside the visible part of the scroll area are
// laid out; the others take the height they had when last drawn (an estimate before that).
#include <imgui.h>

#include <algorithm>

#include "comments_panel/memory.h"
#include "comments_panel/panel_bits.h"
#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments_panel/card.h"
#include "folvex/ui/comments_panel/labels.h"
#include "folvex/ui/comments_panel/panel.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/draw_batches.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/panels/field.h"

namespace folvex_ui::comments_panel {

namespace {

namespace w = folvex_platform::window;

constexpr float overscan = 200;  // points drawn beyond the visible part, above and below
constexpr float estimated_card = 74, estimated_heading = 26;

using bits::col;
using bits::space;

// A hint over an empty one-line field, which the toolkit's field does not draw itself.
void field_hint(std::string_view english, const theme::Tokens& t) {
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  ImGui::GetWindowDrawList()->AddText(
      ImVec2(ImGui::GetItemRectMin().x + pad.x, ImGui::GetItemRectMin().y + pad.y),
      col(t.text_muted), std::string(i18n::t(english)).c_str());
}

void centred_text(Frame& frame, std::string_view text, theme::FontId font, theme::Color colour,
             float width) {
  const float tw = std::min(text::width(font, text), width);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - tw) / 2);
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, col(colour));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + tw + 1);
  w::widgets::label(frame, text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void no_comments(Frame& frame, const theme::Tokens& t, bool can_change, float width) {
  space(30);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float x = at.x + (width - 36) / 2;
  icons::paint(frame, w::Rect{{x, at.y}, {x + 36, at.y + 36}}, "message-square-text",
               t.text_muted, 36);
  ImGui::Dummy(ImVec2(width, 36));
  space(8);
  centred_text(frame, i18n::t("No comments yet."), theme::body_font, t.text_secondary, width);
  if (can_change)
    centred_text(frame, i18n::t("Pick a tool in the quick bar, or type above."), theme::small_font,
            t.text_muted, width);
}

// The number of listed entries under the heading of entry `first`: those the filter and the
// search keep.
std::size_t under_heading(const std::vector<Entry>& entries, std::size_t first) {
  std::size_t n = 1;
  while (first + n < entries.size() && !entries[first + n].heading) ++n;
  return n;
}

void heading_row(Frame& frame, const Heading& h, std::size_t shown, const theme::Tokens& t,
             float width) {
  space(6);
  const theme::FontId font = theme::semibold(12.5f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  if (h.page) {
    const float row = std::max(14.0f, text::line_height(font));
    icons::paint(frame, w::Rect{{at.x, at.y + (row - 14) / 2}, {at.x + 14, at.y + (row + 14) / 2}},
                 "chevron-down", t.text_secondary, 14);
    const std::string label = i18n::fmt(i18n::t("Page {label}"), {{"label", h.text}});
    ImGui::SetCursorScreenPos(ImVec2(at.x + 20, at.y + (row - text::line_height(font)) / 2));
    ImGui::PushFont(theme::font(font));
    ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_secondary));
    w::widgets::label(frame, label);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    const std::string count = std::to_string(shown);
    const float cw = text::width(theme::small_font, count);
    ImGui::SetCursorScreenPos(
        ImVec2(at.x + width - cw, at.y + (row - text::line_height(theme::small_font)) / 2));
    ImGui::PushFont(theme::font(theme::small_font));
    ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_muted));
    // Each page's count is a label of its own, also where two pages count the same.
    ImGui::PushID(label.c_str());
    w::widgets::label(frame, count);
    ImGui::PopID();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + row));
    space(2 + ImGui::GetStyle().ItemSpacing.y);
    return;
  }
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_secondary));
  w::widgets::label(frame, h.translated ? i18n::t(h.text) : std::string_view(h.text));
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

std::optional<std::size_t> entry_of(const Memory& m, const std::vector<Annotation>& records,
                                    const std::optional<comments::CommentRef>& key) {
  if (!key) return std::nullopt;
  for (std::size_t i = 0; i < m.entries.size(); ++i) {
    const Annotation& a = records[m.entries[i].record];
    if (a.page == key->first && a.index == key->second) return i;
  }
  return std::nullopt;
}

// The height an entry is taken to have before it is drawn.
float estimate(const Memory& m, std::size_t i) {
  const Entry& e = m.entries[i];
  return estimated_card + (e.heading ? estimated_heading : 0) +
         (m.reply_height + 8) * static_cast<float>(m.model.thread(e.record).text_replies.size());
}

// Brings the offsets up to date from the first entry whose height changed.
void refresh_tops(Memory& m) {
  const std::size_t n = m.entries.size();
  if (m.tops.size() != n + 1) {
    m.tops.assign(n + 1, 0);
    m.tops_from = 0;
  }
  for (std::size_t i = m.tops_from; i < n; ++i) m.tops[i + 1] = m.tops[i] + m.heights[i];
  m.tops_from = n;
}

// The first entry whose bottom reaches `offset` (from the first entry's top); the last entry
// when none does, so that the list's end is still found.
std::size_t first_reaching(const Memory& m, float offset) {
  const auto it = std::lower_bound(m.tops.begin() + 1, m.tops.end(), offset);
  const auto at = static_cast<std::size_t>(it - (m.tops.begin() + 1));
  return std::min(at, m.entries.size() - 1);
}

}  // namespace

std::optional<folvex_engine::Edit> show(Frame& frame, const theme::Tokens& tokens,
                                        SummaryRef summary, canvas::DocView& view,
                                        const comments::CommentPrefs& prefs, bool can_change) {
  std::optional<folvex_engine::Edit> result;
  comments::CommentView& cv = view.comments;
  const auto& records = summary.info.annotations;
  const float width = std::max(ImGui::GetContentRegionAvail().x, 60.0f);

  if (cv.search) {
    if (std::exchange(cv.focus_search, false)) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width);
    panels::labelled_field(frame, "##comment-search", i18n::t("Search comments"), *cv.search);
    if (cv.search->empty()) field_hint("Search comments", tokens);
    space(6);
  }
  if (can_change) {
    ImGui::SetNextItemWidth(width);
    panels::labelled_field(frame, "##comment-add", i18n::t("Add a comment"), cv.new_comment_text);
    const bool entered = ImGui::IsItemDeactivated() && frame.key_pressed(w::Key::Enter);
    if (cv.new_comment_text.empty()) field_hint("Add a comment", tokens);
    if (entered && !summary.info.pages.empty()) {
      if (auto note = add_box_note(summary.info, view.page, prefs, cv.new_comment_text)) {
        result = std::move(note);
        cv.new_comment_text.clear();
      }
    }
    space(8);
  }
  if (records.empty()) {
    no_comments(frame, tokens, can_change, width);
    return result;
  }
  Memory& m = memory_for(cv, summary.info, summary.changes);
  if (m.entries.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(tokens.text_secondary));
    w::widgets::label(frame, i18n::t("No comments match."));
    ImGui::PopStyleColor();
    return result;
  }
  // Heights hold an estimate until the entry is drawn; a new width makes them estimates again.
  if (m.width != width || m.heights.size() != m.entries.size() || !m.estimated) {
    m.heights.resize(m.entries.size());
    for (std::size_t i = 0; i < m.entries.size(); ++i) m.heights[i] = estimate(m, i);
    m.width = width;
    m.estimated = true;
    m.tops_from = 0;
  }
  // A card changes its height when it is selected or no longer is.
  if (m.drawn_selection != cv.selection) {
    for (const auto& key : {m.drawn_selection, cv.selection})
      if (const auto i = entry_of(m, records, key)) {
        m.heights[*i] = estimate(m, *i);
        m.tops_from = std::min(m.tops_from, *i);
      }
    m.drawn_selection = cv.selection;
  }
  const float scroll = ImGui::GetScrollY();
  const float visible = ImGui::GetWindowHeight();
  const float start = ImGui::GetCursorPosY();
  refresh_tops(m);
  if (cv.scroll_to_selection) {
    if (const auto target = entry_of(m, records, cv.selection)) {
      const float y = start + m.tops[*target];
      ImGui::SetScrollY(std::max(y + m.heights[*target] / 2 - visible / 2, 0.0f));
      cv.scroll_to_selection = false;
    }
  }
  CardCx cx{tokens, records, prefs.author, can_change, cv, result, false, m.reply_height};
  // The entries before the first one reaching the visible part only take their height.
  const std::size_t first = first_reaching(m, scroll - overscan - start);
  float y = start + m.tops[first];
  std::size_t i = first;
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const int batch = theme::batch_start(dl);
  for (; i < m.entries.size() && y <= scroll + visible + overscan; ++i) {
    const float h = m.heights[i];
    if (y + h < scroll - overscan) {
      y += h;
      continue;
    }
    ImGui::SetCursorPosY(y);
    const Entry& e = m.entries[i];
    if (e.heading) heading_row(frame, *e.heading, under_heading(m.entries, i), tokens, width);
    const Annotation& a = records[e.record];
    cx.clicked = false;
    card(frame, a, m.model.thread(e.record), cx);
    if (cx.clicked) view.canvas_request = canvas::Reveal{static_cast<std::size_t>(a.page), a.rect};
    const float drawn = std::max(ImGui::GetCursorPosY() - y, 1.0f);
    if (drawn != h) {
      m.heights[i] = drawn;
      m.tops_from = std::min(m.tops_from, i);
    }
    y += drawn;
  }
  // Cards lie one under another: their icons, heavier and plain text go in a call each.
  theme::batch_by_texture(dl, batch);
  // The scroll area's extent covers the entries not drawn, whose heights did not change.
  y += m.tops[m.entries.size()] - m.tops[i];
  ImGui::SetCursorPosY(y);
  ImGui::Dummy(ImVec2(0, 0));
  return result;
}

}  // namespace folvex_ui::comments_panel
