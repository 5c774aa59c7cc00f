// Text drawing for the custom controls, with the shaping the toolkit lacks.
#include "folvex/ui/look/text_paint.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.h"

namespace folvex_ui::text {
namespace {

bool is_rtl(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

// Arabic letters U+0621 to U+064A: isolated form and whether the letter joins on both sides
// (dual) or only to the letter before it (right). Forms follow as final, initial, medial.
struct ArabicForms {
  char16_t isolated;
  bool dual;
};
constexpr ArabicForms arabic[] = {
    {0xFE80, false}, {0xFE81, false}, {0xFE83, false}, {0xFE85, false}, {0xFE87, false},
    {0xFE89, true},  {0xFE8D, false}, {0xFE8F, true},  {0xFE93, false}, {0xFE95, true},
    {0xFE99, true},  {0xFE9D, true},  {0xFEA1, true},  {0xFEA5, true},  {0xFEA9, false},
    {0xFEAB, false}, {0xFEAD, false}, {0xFEAF, false}, {0xFEB1, true},  {0xFEB5, true},
    {0xFEB9, true},  {0xFEBD, true},  {0xFEC1, true},  {0xFEC5, true},  {0xFEC9, true},
    {0xFECD, true},  {0, false},      {0, false},      {0, false},      {0, false},
    {0, false},      {0, true},  // U+0640 tatweel joins both ways, has no forms
    {0xFED1, true},  {0xFED5, true},  {0xFED9, true},  {0xFEDD, true},  {0xFEE1, true},
    {0xFEE5, true},  {0xFEE9, true},  {0xFEED, false}, {0xFEEF, false}, {0xFEF1, true},
};

const ArabicForms* forms_of(char32_t c) {
  if (c < 0x0621 || c > 0x064A) return nullptr;
  const ArabicForms& f = arabic[c - 0x0621];
  return (f.isolated == 0 && !f.dual) ? nullptr : &f;
}
bool transparent(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670; }
bool joins_next(char32_t c) {
  const ArabicForms* f = forms_of(c);
  return f && f->dual;
}
bool joins_prev(char32_t c) { return forms_of(c) != nullptr && c != 0x0621; }

// Presentation forms of one right-to-left stretch, still in logical order; `from` gets, for
// each character of the result, the index in `s` of the (first) character it shows.
void join_arabic(std::u32string& s, std::vector<std::size_t>& from) {
  std::u32string out;
  out.reserve(s.size());
  from.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    const ArabicForms* f = forms_of(c);
    from.push_back(i);
    if (!f || f->isolated == 0) {
      out += c;
      continue;
    }
    std::size_t p = i;
    char32_t prev = 0;
    while (p > 0) {
      if (!transparent(s[p - 1])) {
        prev = s[p - 1];
        break;
      }
      --p;
    }
    std::size_t n = i + 1;
    while (n < s.size() && transparent(s[n])) ++n;
    const char32_t next = n < s.size() ? s[n] : 0;
    // Lam followed by alef becomes one ligature.
    if (c == 0x0644 && (next == 0x0622 || next == 0x0623 || next == 0x0625 || next == 0x0627)) {
      const char32_t base = next == 0x0622 ? 0xFEF5 : next == 0x0623 ? 0xFEF7
                            : next == 0x0625 ? 0xFEF9 : 0xFEFB;
      out += base + (joins_next(prev) ? 1 : 0);
      out.append(s, i + 1, n - i - 1);  // marks between them
      for (std::size_t m = i + 1; m < n; ++m) from.push_back(m);
      i = n;
      continue;
    }
    const bool before = joins_next(prev) && joins_prev(c);
    const bool after = f->dual && joins_prev(next);
    int form = 0;  // isolated, final, initial, medial
    if (before && after) form = 3;
    else if (before) form = 1;
    else if (after) form = 2;
    if (!f->dual && form > 1) form -= 2;
    out += static_cast<char32_t>(f->isolated + form);
  }
  s = std::move(out);
}

}  // namespace

Displayed displayed_map(std::string_view text) {
  const std::u32string cps = utf8::decode(text);
  Displayed d;
  d.shown_at.assign(cps.size(), 0);
  d.rtl.assign(cps.size(), false);
  std::u32string out;
  out.reserve(cps.size());
  std::vector<std::size_t> from;
  for (std::size_t i = 0; i < cps.size();) {
    if (!is_rtl(cps[i])) {
      d.shown_at[i] = out.size();
      out += cps[i++];
      continue;
    }
    // A stretch: right-to-left letters with the spaces and marks between them.
    std::size_t end = i + 1, last = i;
    while (end < cps.size() && (is_rtl(cps[end]) || cps[end] == ' ' || transparent(cps[end]))) {
      if (is_rtl(cps[end])) last = end;
      ++end;
    }
    std::u32string stretch = cps.substr(i, last + 1 - i);
    join_arabic(stretch, from);
    // Reversed: the stretch's k-th character lands at out.size() + (n - 1 - k).
    // A ligature's second letter shows in the first's place.
    const std::size_t n = stretch.size(), length = last + 1 - i;
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t m = from[k]; m < (k + 1 < n ? from[k + 1] : length); ++m)
        d.shown_at[i + m] = out.size() + (n - 1 - k);
    for (std::size_t m = i; m <= last; ++m) d.rtl[m] = true;
    std::ranges::reverse(stretch);
    out += stretch;
    i = last + 1;
  }
  d.text = utf8::encode(out);
  return d;
}

std::string_view displayed(std::string_view text, std::string& scratch) {
  if (!has_rtl(text)) return text;
  scratch = displayed_map(text).text;
  return scratch;
}

bool has_rtl(std::string_view text) {
  // Right-to-left letters start at U+0590: a text of ASCII, as most labels are, has none and
  // needs no decoding.
  if (std::ranges::all_of(text, [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
    return false;
  return std::ranges::any_of(utf8::decode(text), is_rtl);
}

float line_height(theme::FontId font) { return font.size; }

float width(theme::FontId id, std::string_view s) {
  ImFont* f = theme::font(id);
  if (!f || s.empty()) return 0;
  return f->CalcTextSizeA(id.size, 1e9f, 0, s.data(), s.data() + s.size()).x;
}

void draw(ImDrawList* list, theme::FontId id, float x, float y, theme::Color color,
          std::string_view s, float letter_spacing) {
  ImFont* f = theme::font(id);
  if (!f || !list || s.empty()) return;
  const ImU32 col = quarn_ui::packed_straight(color);
  for (std::size_t i = 0; i < s.size();) {
    const auto d = utf8::decode_at(s, i);
    if (d.c <= 0xFFFF && d.c >= 0x20 && f->FindGlyphNoFallback(static_cast<ImWchar>(d.c)) == nullptr)
      theme::note_missing_glyph(d.c);
    i += d.length;
  }
  if (letter_spacing == 0) {
    list->AddText(f, id.size, ImVec2(x, y), col, s.data(), s.data() + s.size());
    return;
  }
  const float scale = id.size / f->FontSize;
  for (std::size_t i = 0; i < s.size();) {
    const auto d = utf8::decode_at(s, i);
    list->AddText(f, id.size, ImVec2(x, y), col, s.data() + i, s.data() + i + d.length);
    x += f->GetCharAdvance(static_cast<ImWchar>(d.c <= 0xFFFF ? d.c : 0xFFFD)) * scale +
         letter_spacing;
    i += d.length;
  }
}

}  // namespace folvex_ui::text
