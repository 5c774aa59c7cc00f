// Queries on page text: ranges, words, hit testing, highlights, area selection and search.
#include "folvex/render/text/text_query.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "folvex/platform/icu_chars.h"
#include "text/reading_chars.h"

namespace folvex_render::text {

// Answers queries over one page's glyphs, which are named by index: the lines and breaks arrays
// run parallel to the glyph array, and a break at i means a gap before glyph i. Range arguments
// are half open, while word_at returns an inclusive pair. Search works in two steps: search_text
// flattens the page into normalised code points with a glyph index beside each, then find_in
// normalises the needle the same way and maps its matches back to glyphs. The two normalisations
// must stay in step, or text that looks equal stops matching.
std::u32string_view ligature_letters(char32_t c) {
  static constexpr std::u32string_view letters[] = {U"ff", U"fi", U"fl", U"ffi",
                                                    U"ffl", U"st", U"st"};
  if (c < 0xFB00 || c > 0xFB06)
    return {};
  return letters[c - 0xFB00];
}

namespace {

constexpr float vertical_weight = 3.0f; // hit testing: rows are closer together than letters
constexpr float level_text = 0.15f;     // |dir.y| above this: the selection is not horizontal
constexpr char32_t space = U' ';

// Needs i of at least 1, since it reads the entry before; callers test for the first glyph
// beforehand.
bool line_changes(const PageText &page, std::size_t i) {
  return page.lines[i] != page.lines[i - 1];
}

bool whitespace_only(const TextGlyph &g) { return chars::classify(g.text).whitespace_only; }

Rect unite_rects(const Rect &a, const Rect &b) {
  return Rect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
              std::max(a.y1, b.y1)};
}

void fold_into(std::u32string &out, char32_t c) {
  // Capital, small, dotted and dotless i all fold to one letter, so a search finds Turkish
  // spellings from either form. This test must come before the A to Z range, which also holds
  // 0x49.
  if (c == 0x49 || c == 0x69 || c == 0x130 || c == 0x131) {
    out.push_back(U'i');
  } else if (c >= U'A' && c <= U'Z') {
    out.push_back(c + 0x20);
  } else if (c < 0xC0) {
    out.push_back(c);
  } else {
    // The mapping is appended as a string because one character may lower to several.
    out += folvex_platform::icu::lower_mapping(c);
  }
}

std::u32string fold(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text)
    fold_into(out, c);
  return out;
}

// The text with its ligatures written out as their letters.
std::u32string without_ligatures(std::u32string text) {
  if (std::none_of(text.begin(), text.end(),
                   [](char32_t c) { return !ligature_letters(c).empty(); }))
    return text;
  std::u32string out;
  for (char32_t c : text) {
    const std::u32string_view letters = ligature_letters(c);
    if (letters.empty())
      out.push_back(c);
    else
      out += letters;
  }
  return out;
}

bool alphanumeric(char32_t c) {
  // Setting bit 0x20 folds ASCII capitals onto small letters without letting punctuation in: '@'
  // becomes 0x60, just below 'a', and '[' becomes 0x7B, just above 'z'.
  if (c < 0x80)
    return (c >= U'0' && c <= U'9') || ((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
  return folvex_platform::icu::is_alphanumeric(c);
}

} // namespace

std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : fold(chars::decode(text)))
    chars::append_utf8(out, c);
  return out;
}

std::string text_of(const PageText &page, std::size_t start, std::size_t end) {
  const std::size_t n = page.glyphs.size();
  std::string out;
  if (start >= end || start >= n)
    return out;
  out = page.glyphs[start].text;
  for (std::size_t i = start + 1; i < end && i < n; ++i) {
    // A new line takes precedence over a break, so a glyph with both gets a newline and no extra
    // space.
    if (line_changes(page, i)) {
      out.push_back('\n');
    } else if (page.breaks[i]) {
      out.push_back(' ');
    }
    out += page.glyphs[i].text;
  }
  return out;
}

std::optional<std::pair<std::size_t, std::size_t>> word_at(const PageText &page, std::size_t i) {
  const std::size_t n = page.glyphs.size();
  if (i >= n)
    return std::nullopt;
  // The break and line tests look at the glyph being left, the white space test at the one being
  // entered. With "abcd" and a break at 2, i = 3 moves back to 2 and stops there, giving {2, 3}; i
  // = 0 gives {0, 1}.
  std::size_t first = i;
  while (first > 0 && !page.breaks[first] && !line_changes(page, first) &&
         !whitespace_only(page.glyphs[first - 1])) {
    --first;
  }
  std::size_t last = i;
  while (last + 1 < n && !page.breaks[last + 1] && !line_changes(page, last + 1) &&
         !whitespace_only(page.glyphs[last + 1])) {
    ++last;
  }
  return std::pair{first, last};
}

std::optional<std::size_t> nearest(const PageText &page, float x, float y) {
  std::optional<std::size_t> best;
  float best_score = 0;
  for (std::size_t i = 0; i < page.glyphs.size(); ++i) {
    const Rect &r = page.glyphs[i].rect;
    const float dx = x < r.x0 ? r.x0 - x : x > r.x1 ? x - r.x1 : 0.0f;
    const float dy = y < r.y0 ? r.y0 - y : y > r.y1 ? y - r.y1 : 0.0f;
    // A glyph 10 units to the side scores 10 and one 4 units above scores 12, so the one on the
    // same row wins. A point inside a box scores 0.
    const float score = dx + vertical_weight * dy;
    // The strict comparison keeps the earliest glyph on a tie; the result is empty only for a page
    // without glyphs.
    if (!best || score < best_score) {
      best = i;
      best_score = score;
    }
  }
  return best;
}

std::vector<Rect> line_rects(const PageText &page, std::size_t start, std::size_t end) {
  std::vector<Rect> out;
  for (std::size_t i = start; i < end && i < page.glyphs.size(); ++i) {
    const Rect &r = page.glyphs[i].rect;
    // The first glyph has to take the other branch, so that back() has a rectangle to grow.
    if (i > start && !line_changes(page, i)) {
      out.back() = unite_rects(out.back(), r);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<Rect> glyph_rects(const PageText &page, std::span<const std::size_t> indices) {
  std::vector<Rect> out;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const std::size_t j = indices[k];
    // An index beyond the page ends the walk here, whereas column_text skips it and goes on.
    if (j >= page.glyphs.size())
      break;
    const Rect &r = page.glyphs[j].rect;
    // Only neighbours in both the list and the page merge: indices 3, 4, 6 on one line give two
    // rectangles, so an unselected glyph is not covered.
    if (k > 0 && j > 0 && indices[k - 1] == j - 1 && !line_changes(page, j)) {
      out.back() = unite_rects(out.back(), r);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<std::size_t> glyphs_in(const PageText &page, Rect corners) {
  // The corners may come from a drag in any direction, so they are put in order first.
  const float x0 = std::min(corners.x0, corners.x1), x1 = std::max(corners.x0, corners.x1);
  const float y0 = std::min(corners.y0, corners.y1), y1 = std::max(corners.y0, corners.y1);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < page.glyphs.size(); ++i) {
    const Rect &r = page.glyphs[i].rect;
    // A glyph counts when its centre lies in the area, edges included; merely touching its box is
    // not enough.
    const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
    if (cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1)
      out.push_back(i);
  }
  return out;
}

std::string column_text(const PageText &page, std::span<const std::size_t> indices) {
  // Selected glyphs that follow each other in the list and share a page line. One right-to-left
  // glyph marks the whole run, and last is the index used to detect gaps.
  struct Run {
    std::uint32_t line = 0;
    std::string text;
    Rect box;
    bool rtl = false;
    std::size_t last = 0;
  };
  std::vector<Run> runs;
  bool turned = false;
  for (std::size_t j : indices) {
    if (j >= page.glyphs.size())
      continue;
    const TextGlyph &g = page.glyphs[j];
    // For a direction of unit length the limit is about 8.6 degrees. A single glyph beyond it
    // turns off row sorting for the whole selection.
    turned = turned || std::fabs(g.dir.y) > level_text;
    const bool rtl = chars::classify(g.text).rtl;
    if (!runs.empty() && runs.back().line == page.lines[j]) {
      Run &r = runs.back();
      // Skipped glyphs leave a space too: indices 4, 5, 8 put one before glyph 8.
      if (page.breaks[j] || j != r.last + 1)
        r.text.push_back(' ');
      r.text += g.text;
      r.box = unite_rects(r.box, g.rect);
      r.rtl = r.rtl || rtl;
      r.last = j;
      continue;
    }
    runs.push_back(Run{page.lines[j], g.text, g.rect, rtl, j});
  }
  std::string out;
  // Rows by height mean nothing for slanted text, so the runs keep the order of the indices, one
  // to a line.
  if (turned) {
    for (std::size_t k = 0; k < runs.size(); ++k) {
      if (k > 0)
        out.push_back('\n');
      out += runs[k].text;
    }
    return out;
  }
  auto centre = [](const Run &r) { return (r.box.y0 + r.box.y1) / 2; };
  std::stable_sort(runs.begin(), runs.end(),
                   [&](const Run &a, const Run &b) { return centre(a) < centre(b); });
  // The band is that of the row's first run and never widens, so slightly lower runs cannot chain
  // separate rows together. The pointers refer into runs, which must not be sorted or resized from
  // here on.
  struct Row {
    float y0, y1;
    std::vector<const Run *> runs;
  };
  std::vector<Row> rows;
  for (const Run &r : runs) {
    const float c = centre(r);
    // After a first run spanning 100 to 112, a run centred at 108 joins the row and one centred at
    // 113 starts the next.
    if (!rows.empty() && c >= rows.back().y0 && c <= rows.back().y1) {
      rows.back().runs.push_back(&r);
    } else {
      rows.push_back(Row{r.box.y0, r.box.y1, {&r}});
    }
  }
  for (std::size_t k = 0; k < rows.size(); ++k) {
    Row &row = rows[k];
    // Cells go from right to left only if every run in the row is right-to-left; a mixed row reads
    // from the left.
    const bool rtl =
        std::all_of(row.runs.begin(), row.runs.end(), [](const Run *r) { return r->rtl; });
    std::stable_sort(row.runs.begin(), row.runs.end(), [&](const Run *a, const Run *b) {
      return rtl ? a->box.x0 > b->box.x0 : a->box.x0 < b->box.x0;
    });
    if (k > 0)
      out.push_back('\n');
    for (std::size_t c = 0; c < row.runs.size(); ++c) {
      if (c > 0)
        out.push_back('\t');
      out += row.runs[c]->text;
    }
  }
  return out;
}

SearchText search_text(const PageText &page, bool match_case) {
  SearchText out;
  out.match_case = match_case;
  std::u32string &text = out.text;
  std::vector<std::size_t> &glyph_of = out.glyph_of;
  text.reserve(page.glyphs.size() + page.glyphs.size() / 4);
  glyph_of.reserve(text.capacity());
  // Adds to both arrays together, keeping them equally long, and reduces a stretch of white space
  // to one space.
  const auto put = [&](char32_t c, std::size_t k) {
    if (chars::is_white_space(c)) {
      if (!text.empty() && text.back() == space)
        return;
      c = space;
    }
    text.push_back(c);
    glyph_of.push_back(k);
  };
  for (std::size_t k = 0; k < page.glyphs.size(); ++k) {
    if (k > 0 && (page.breaks[k] || line_changes(page, k)) && !text.empty() &&
        text.back() != space) {
      // This space belongs to no glyph of its own and is charged to the one after it. The needle
      // never begins or ends with a space, so a match cannot start or stop here.
      text.push_back(space);
      glyph_of.push_back(k);
    }
    const std::string &utf8 = page.glyphs[k].text;
    // Most glyphs are one ASCII character: no ligature, and folding it needs no table.
    if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) {
      char32_t c = static_cast<unsigned char>(utf8[0]);
      if (!match_case && c >= U'A' && c <= U'Z')
        c += 0x20;
      put(c, k);
      continue;
    }
    std::u32string glyph_chars = without_ligatures(chars::decode(utf8));
    if (!match_case)
      glyph_chars = fold(glyph_chars);
    // Every letter of a ligature points to the same glyph, so finding only the "i" of an "fi"
    // glyph yields that whole glyph.
    for (char32_t c : glyph_chars)
      put(c, k);
  }
  return out;
}

std::vector<GlyphRange> find_in(const SearchText &searched, std::string_view needle,
                                bool whole_words) {
  std::vector<GlyphRange> found;
  std::u32string wanted;
  {
    std::u32string raw = without_ligatures(chars::decode(needle));
    // Folding follows the flag stored with the searched text, so the needle cannot be prepared
    // differently from the page.
    if (!searched.match_case)
      raw = fold(raw);
    for (char32_t c : raw) {
      if (chars::is_white_space(c)) {
        if (!wanted.empty() && wanted.back() != space)
          wanted.push_back(space);
      } else {
        wanted.push_back(c);
      }
    }
    if (!wanted.empty() && wanted.back() == space)
      wanted.pop_back();
  }
  // A needle of white space alone ends up empty too; find would match an empty string at every
  // position.
  if (wanted.empty())
    return found;
  const std::u32string &text = searched.text;
  const std::size_t m = wanted.size(), n = text.size();
  // Leftmost match from t on, then past it: matches never overlap.
  for (std::size_t t = 0; (t = text.find(wanted, t)) != std::u32string::npos;) {
    if (whole_words &&
        ((t > 0 && alphanumeric(text[t - 1])) || (t + m < n && alphanumeric(text[t + m])))) {
      // Moves on by one, not by m, because a good match may overlap the refused one: for "a a" in
      // "xa a a", position 1 fails after the x and position 3 succeeds.
      ++t;
      continue;
    }
    found.push_back(GlyphRange{searched.glyph_of[t], searched.glyph_of[t + m - 1] + 1});
    t += m;
  }
  return found;
}

std::vector<GlyphRange> find_opts(const PageText &page, std::string_view needle, bool match_case,
                                  bool whole_words) {
  return find_in(search_text(page, match_case), needle, whole_words);
}

} // namespace folvex_render::text
