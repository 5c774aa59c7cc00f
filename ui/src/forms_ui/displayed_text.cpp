// Painting a field's right-to-left text as its appearance shows it, with the caret.
#include "displayed_text.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::forms_ui::displayed_text {

namespace {

constexpr float caret_width = 1;

// The left edge of each code point of `shown` and, last, its end, at `size` in `font`.
std::vector<float> edges_of(ImFont *font, float size, std::string_view shown) {
  std::vector<float> edges{0};
  std::size_t at = 0;
  while (at < shown.size()) {
    const auto d = utf8::decode_at(shown, at);
    at += d.length;
    edges.push_back(font->CalcTextSizeA(size, 1e9f, 0, shown.data(), shown.data() + at).x);
  }
  return edges;
}

void note_missing(ImFont *font, std::string_view shown) {
  for (std::size_t at = 0; at < shown.size();) {
    const auto d = utf8::decode_at(shown, at);
    if (d.c >= 0x20 && d.c <= 0xFFFF && !font->FindGlyphNoFallback(static_cast<ImWchar>(d.c)))
      theme::note_missing_glyph(d.c);
    at += d.length;
  }
}

} // namespace

float caret_x(std::size_t caret, const std::vector<std::size_t> &shown_at,
              const std::vector<bool> &rtl, const std::vector<float> &edges) {
  const auto edge = [&](std::size_t i) { return edges[std::min(i, edges.size() - 1)]; };
  if (shown_at.empty() || edges.empty())
    return 0;
  caret = std::min(caret, shown_at.size());
  // After a character: beside it on the side the next one goes, its left in a right-to-left
  // stretch. At the line's start: before the first character, its right side when it is one.
  if (caret > 0) {
    const std::size_t before = caret - 1;
    return rtl[before] ? edge(shown_at[before]) : edge(shown_at[before] + 1);
  }
  return rtl[0] ? edge(shown_at[0] + 1) : 0;
}

void paint(ImDrawList *list, ImFont *font, float size, ImVec2 origin, float step,
           const ImVec4 &clip, ImU32 colour, std::string_view text,
           std::optional<std::size_t> caret) {
  if (!list || !font)
    return;
  std::size_t line_start_cp = 0, start = 0;
  const bool single = text.find('\n') == std::string_view::npos;
  for (int row = 0;; ++row) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    const text::Displayed shown = text::displayed_map(line);
    note_missing(font, shown.text);
    const std::vector<float> edges = edges_of(font, size, shown.text);
    const std::size_t count = shown.shown_at.size();
    std::optional<float> caret_at;
    if (caret && *caret >= line_start_cp && *caret <= line_start_cp + count)
      caret_at = caret_x(*caret - line_start_cp, shown.shown_at, shown.rtl, edges);
    float x = origin.x;
    // Kept in view as the toolkit scrolls a one-line field.
    if (single && caret_at && x + *caret_at > clip.z - 2)
      x = clip.z - 2 - *caret_at;
    const float y = origin.y + step * static_cast<float>(row);
    list->AddText(font, size, ImVec2(x, y), colour, shown.text.data(),
                  shown.text.data() + shown.text.size(), 0, &clip);
    if (caret_at) {
      const float cx = std::clamp(x + *caret_at, clip.x, clip.z - caret_width);
      list->PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w), true);
      list->AddLine(ImVec2(cx, y), ImVec2(cx, y + size), colour, caret_width);
      list->PopClipRect();
    }
    if (end >= text.size())
      break;
    line_start_cp += count + 1; // the line feed
    start = end + 1;
  }
}

} // namespace folvex_ui::forms_ui::displayed_text
