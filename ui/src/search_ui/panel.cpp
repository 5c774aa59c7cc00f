// The Search tab's body. Clicks on results are carried out after the list is drawn.
#include "folvex/ui/search_ui/panel.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <optional>
#include <string>

#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/find_bar.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/field.h"

namespace folvex_ui::search_ui {

namespace {

namespace w = folvex_platform::window;

constexpr float snippet_size = 12.5f;
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

using theme::packed;

// An empty query counts as blank too, since find_first_not_of gives npos for it as well as for one
// of white space alone.
bool blank_query(std::string_view s) {
  return s.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// The words of a section laid out after each other, wrapping at the row's right edge; `draw`
// false only measures. Returns the height used below `top`.
struct Section {
  std::string text;
  theme::FontId font;
  theme::Color color;
  // Set by sections_of for the hit alone; flow fills a box behind such words.
  bool marked = false;
};

// The panel calls this twice for a visible row, first to measure and then to draw. Both passes
// have to wrap alike, so nothing but the sections and the two edges may decide where a line
// breaks. The result is one line high even when there is nothing to lay out.
float flow(ImDrawList* dl, const std::vector<Section>& sections, float left, float right,
           float top, bool draw) {
  const float line = theme::font(theme::FontId{theme::Family::Proportional, snippet_size})
                         ->CalcTextSizeA(snippet_size, FLT_MAX, 0, "Ag").y;
  float x = left, y = top;
  for (const Section& s : sections) {
    ImFont* font = theme::font(s.font);
    std::size_t at = 0;
    while (at < s.text.size()) {
      // One word with the spaces after it.
      std::size_t next = s.text.find(' ', at);
      // The space stays with the word before it, and a further space becomes a word of its own:
      // "ab  cd" splits into "ab ", " " and "cd". The piece is at least one byte long, which is
      // what ends the loop and lets b[-1] be read below.
      next = next == std::string::npos ? s.text.size() : next + 1;
      const char* a = s.text.data() + at;
      const char* b = s.text.data() + next;
      float wdt = font->CalcTextSizeA(s.font.size, FLT_MAX, 0, a, b).x;
      // The position carries over from one section to the next, so the hit continues the line of
      // the words before it. With left 4, right 196 and x at 180, a word 30 wide would end at 210
      // and moves down. At the start of a line it stays, as a word wider than the row would fit no
      // better on the next.
      if (x + wdt > right && x > left) {
        x = left;
        y += line;
      }
      if (draw) {
        if (s.marked) {
          // The space after the word is left out of the box, so the gap between two words of a hit
          // stays unfilled. The box goes into the draw list before the text because later entries
          // are painted over earlier ones.
          const float trimmed = font->CalcTextSizeA(s.font.size, FLT_MAX, 0, a, b[-1] == ' ' ? b - 1 : b).x;
          dl->AddRectFilled(ImVec2(x, y), ImVec2(x + trimmed, y + line), IM_COL32(90, 76, 0, 90), 2);
        }
        dl->AddText(font, s.font.size, ImVec2(x, y), packed(s.color), a, b);
      }
      x += wdt;
      at = next;
    }
  }
  return y + line - top;
}

// The separating spaces belong to the outer sections, so the box of the hit does not cover them:
// "in the", "lazy" and "dog" become "…in the ", "lazy" and " dog…".
std::vector<Section> sections_of(const canvas::FindSnippet& snip, const theme::Tokens& t) {
  const theme::FontId regular{theme::Family::Proportional, snippet_size};
  return {{std::string(ellipsis) + snip.before + " ", regular, t.text_secondary, false},
          {snip.hit, theme::semibold(snippet_size), t.text, true},
          {" " + snip.after + std::string(ellipsis), regular, t.text_secondary, false}};
}

void options_row(w::Frame& frame, const theme::Tokens& t, canvas::Find& f) {
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, packed(t.border));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, packed(t.hover));
  // Emptying the searched text makes it differ from a typed query, and the comparison in panel
  // then searches again in the same frame. With an empty query the two are equal and nothing runs.
  if (w::widgets::checkbox(frame, std::string(i18n::t("Whole words only")).c_str(), f.whole_words))
    f.searched.clear();
  const std::string second(i18n::t("Case-sensitive"));
  const float second_width = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                             ImGui::CalcTextSize(second.c_str()).x;
  // The pair shares a line while both fit; in a narrow panel the second goes under the first.
  ImGui::SameLine();
  // Measured after SameLine, the available width is what remains to the right of the first
  // checkbox; NewLine takes the SameLine back when the second, with its box and label, needs more.
  if (ImGui::GetContentRegionAvail().x < second_width) ImGui::NewLine();
  if (w::widgets::checkbox(frame, second.c_str(), f.match_case))
    f.searched.clear();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
}

}  // namespace

// The arguments are the pages searched, the pages in all and the matches so far. With 3 of 10
// pages searched, no match gives "Searching… 3 of 10 pages" and two give "2 instances (searching…
// 3 of 10 pages)"; once all are searched, no match gives "0 instances".
std::string status(std::string_view query, std::size_t s, std::size_t p, std::size_t n) {
  if (blank_query(query)) return {};
  const std::string ss = std::to_string(s), ps = std::to_string(p);
  if (s < p && n == 0)
    return i18n::fmt(i18n::t("Searching… {s} of {p} pages"), {{"s", ss}, {"p", ps}});
  std::string out = n == 1 ? std::string(i18n::t("1 instance"))
                           : i18n::fmt(i18n::t("{n} instances"), {{"n", std::to_string(n)}});
  if (s < p) out += i18n::fmt(i18n::t(" (searching… {s} of {p} pages)"), {{"s", ss}, {"p", ps}});
  return out;
}

// The list is flat, and a heading is told from a result by its flag. Matches on pages 0, 0 and 2,
// all with snippets, give a heading, two results, a heading and one result. This relies on the
// matches of a page standing together; otherwise its heading would appear again.
std::vector<ResultRow> result_rows(const canvas::DocView& view) {
  std::vector<ResultRow> rows;
  if (!view.find) return rows;
  const auto& matches = view.find->matches;
  // The limit applies to the rows alone; the status line still counts all matches.
  const std::size_t count = std::min(matches.size(), listed_matches);
  for (std::size_t i = 0; i < count; ++i) {
    const bool new_page = i == 0 || matches[i].page != matches[i - 1].page;
    // A heading belongs to its page: it shows even if a match on it has no snippet.
    if (new_page) rows.push_back({i, true});
    if (matches[i].snippet) rows.push_back({i, false});
  }
  return rows;
}

void panel(w::Frame& frame, const theme::Tokens& t, const folvex_render::inspect::DocInfo& info,
           canvas::DocView& view) {
  // A document shown in the tab for the first time (another tab was searched) starts an empty
  // search of its own rather than leaving the tab blank.
  if (!view.find) view.find.emplace();
  canvas::Find& f = *view.find;
  f.in_side_panel = true;
  const std::string prompt(i18n::t("What word or phrase would you like to search for?"));
  ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_secondary));
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(prompt.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();

  // The request reaches the next widget, so it has to stand before the field, and it is cleared at
  // once so that the field does not take the focus again in later frames.
  if (f.focus_query) {
    ImGui::SetKeyboardFocusHere();
    f.focus_query = false;
  }
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
  const ImVec2 field_at = ImGui::GetCursorScreenPos();
  // One field per document: a field still being typed in keeps its text in the widget's own
  // state, which must not pass to the next document's search.
  ImGui::PushID(static_cast<int>(view.doc.value));
  panels::labelled_field(frame, "##search-query", prompt, f.query);
  ImGui::PopID();
  // IsItemActive asks about the last item, so no other widget may come between the field and this
  // test. The hint is painted over the field at the position saved before it was drawn.
  if (f.query.empty() && !ImGui::IsItemActive()) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::GetWindowDrawList()->AddText(
        ImVec2(field_at.x + style.FramePadding.x, field_at.y + style.FramePadding.y),
        packed(t.text_muted), std::string(i18n::t("Search")).c_str());
  }
  options_row(frame, t, f);
  if (f.query != f.searched) view.rerun_find();
  // The reference f points into view.find, so nothing below may use it if the rerun left that
  // empty.
  if (!view.find) return;

  // ImGui adds the item spacing after the dummy, so the two together make 6: a spacing of 4 leaves
  // a dummy of 2.
  ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
  const std::string line =
      status(f.query, canvas::pages_searched(view), info.pages.size(), f.matches.size());
  ImGui::PushFont(theme::font(theme::semibold(snippet_size)));
  // A blank status is drawn as one space, which keeps the line's height and stops the list from
  // jumping when a query is typed.
  w::widgets::label(frame, line.empty() ? std::string_view(" ") : std::string_view(line));
  ImGui::PopFont();
  ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));

  std::optional<std::size_t> clicked;
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float pad = 4;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (const ResultRow& r : result_rows(view)) {
    const canvas::FindMatch& m = f.matches[r.match];
    if (r.heading) {
      ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
      ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_muted));
      w::widgets::label(frame, i18n::fmt(i18n::t("Page {label}"), {{"label", std::to_string(m.page + 1)}}));
      ImGui::PopStyleColor();
      continue;
    }
    // The snippet is present here, because result_rows adds a row that is not a heading only for a
    // match that has one.
    const auto sections = sections_of(*m.snippet, t);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float h = flow(dl, sections, top.x + pad, top.x + width - pad, top.y + pad, false) + 2 * pad;
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    // A row scrolled out of sight still takes up its measured height, so the scroll range stays
    // right, but it gets no widget and no text.
    if (top.y > clip.Max.y || top.y + h < clip.Min.y) {
      ImGui::Dummy(ImVec2(width, h));
      continue;
    }
    // The match index keeps rows with the same words apart.
    ImGui::PushID(static_cast<int>(r.match));
    const std::string label = m.snippet->before + " " + m.snippet->hit + " " + m.snippet->after;
    // The clickable area comes first because its answer decides the background, which in turn has
    // to be painted before the words.
    const auto response = widgets::clickable(frame, "search-result", "row", label, {width, h});
    const bool selected = f.current && *f.current == r.match;
    if (selected || response.hovered)
      dl->AddRectFilled(top, ImVec2(top.x + width, top.y + h),
                        packed(selected ? t.highlight : t.hover), 6);
    flow(dl, sections, top.x + pad, top.x + width - pad, top.y + pad, true);
    if (response.hovered) theme::tooltip_after_delay(i18n::t("Go to this result"));
    if (response.clicked) clicked = r.match;
    ImGui::PopID();
  }
  // The index is checked against the matches as they are now, after the whole list has been drawn.
  if (clicked && view.find && *clicked < view.find->matches.size()) {
    view.find->current = *clicked;
    view.flash_match(view.find->matches[*clicked].page);
  }
}

}  // namespace folvex_ui::search_ui
