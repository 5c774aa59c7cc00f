/*
 * Rearranges text that holds right-to-left characters into display order, working on code points
 * between a UTF-8 decode and encode. Single texts use a left-to-right base and catalog
 * translations go line by line with a right-to-left base; both come back unchanged when they hold
 * no trigger character. Either way ICU supplies the runs, and the pieces of each right-to-left run
 * are then reordered here. Catalog lines first swap placeholders and keyboard shortcuts for
 * one-character markers, so that reordering moves them whole, and put them back afterwards.
 */
#include "folvex/ui/i18n/bidi.h"

#include <span>
#include <vector>

#include "folvex/platform/icu.h"
#include "base/utf8.h"

namespace folvex_ui::bidi {
namespace {

using folvex_platform::icu::is_white_space;

// Characters whose presence makes a text go through the algorithm.
bool in_trigger_set(char32_t c) {
  // Covers Hebrew, Arabic and neighbouring blocks with their presentation forms. The last range
  // ends at U+FEFC, so a byte order mark, U+FEFF, doesn't trigger reordering.
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFC);
}

// Goes by block, so Arabic-Indic digits and the Arabic comma count as letters too. The two added
// ranges lie outside the trigger set.
bool is_rtl_letter(char32_t c) {
  return in_trigger_set(c) || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// Invisible direction marks, embeddings, overrides and isolates. ICU still sees them when it
// computes the runs; they are dropped from the output because their work is done by then.
bool is_format_character(char32_t c) {
  return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Reversing a piece turns its brackets the wrong way round, so each is swapped for its partner.
// Characters not listed here stay as they are.
char32_t mirrored(char32_t c) {
  switch (c) {
    case U'(':
      return U')';
    case U')':
      return U'(';
    case U'<':
      return U'>';
    case U'>':
      return U'<';
    case U'[':
      return U']';
    case U']':
      return U'[';
    case U'{':
      return U'}';
    case U'}':
      return U'{';
    case U'\u00AB':
      return U'\u00BB';
    case U'\u00BB':
      return U'\u00AB';
    default:
      return c;
  }
}

// The start of Unicode's private use area, where characters have no standard meaning. The
// bidirectional algorithm treats them as left-to-right by default.
constexpr char32_t marker_base = 0xE000;

bool is_marker(char32_t c) { return c >= marker_base && c < marker_base + max_protected_spans; }

// The Shift, Control, Command and Option symbols, in that order. One of them is what makes a piece
// of text a shortcut.
bool is_modifier_symbol(char32_t c) {
  return c == U'\u21E7' || c == U'\u2303' || c == U'\u2318' || c == U'\u2325';
}

bool has_trigger(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    // ASCII never starts a trigger character; only the rest is decoded.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const utf8::Decoded d = utf8::decode_at(s, i);
    if (in_trigger_set(d.c)) return true;
    i += d.length;
  }
  return false;
}

// Appends to `out` without clearing it. `rtl_base` is the paragraph direction, which decides how
// whole runs are placed relative to each other.
void push_visual_code_points(std::u32string& out, std::u32string_view text, bool rtl_base) {
  const auto runs =
      folvex_platform::icu::bidi_visual_runs(std::span(text.data(), text.size()), rtl_base);
  if (!runs) {
    // Without the algorithm the text keeps its logical order.
    for (char32_t c : text)
      if (!is_format_character(c)) out.push_back(c);
    return;
  }
  std::u32string chars;
  for (const auto& run : *runs) {
    const std::u32string_view part = text.substr(run.start, run.length);
    // An even level means left to right, so the run is copied in its own order.
    if (run.level % 2 == 0) {
      for (char32_t c : part)
        if (!is_format_character(c)) out.push_back(c);
      continue;
    }
    chars.clear();
    for (char32_t c : part)
      if (!is_format_character(c)) chars.push_back(c);
    // Pieces from the last to the first: right-to-left letters keep their order, everything
    // else is reversed with mirrored brackets.
    std::size_t i = chars.size();
    // With letters A B, then "(", then letter C in one run, the pieces come out as C, ")", A B.
    while (i > 0) {
      const bool letters = is_rtl_letter(chars[i - 1]);
      std::size_t j = i;
      while (j > 0 && is_rtl_letter(chars[j - 1]) == letters) --j;
      if (letters) {
        out.append(chars, j, i - j);
      } else {
        for (std::size_t k = i; k > j; --k) out.push_back(mirrored(chars[k - 1]));
      }
      i = j;
    }
  }
}

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the last character
};

// The span includes both braces: "Save {name} now" gives 5 to 11. An opening brace that is never
// closed gives nothing.
std::optional<Span> next_placeholder(std::u32string_view core, std::size_t from) {
  const std::size_t open = core.find(U'{', from);
  if (open == std::u32string_view::npos) return std::nullopt;
  const std::size_t close = core.find(U'}', open + 1);
  if (close == std::u32string_view::npos) return std::nullopt;
  return Span{open, close + 1};
}

// Brackets end a shortcut, so those around "(⌘S)" stay in the text and are placed and mirrored
// with it.
bool may_join_shortcut(char32_t c) {
  return !is_white_space(c) && !is_rtl_letter(c) && c != U'(' && c != U')' && c != U'[' &&
         c != U']' && c != U'{' && c != U'}';
}

// Finds the first modifier symbol and widens the span both ways: in "Save (⇧⌘S)" it covers 6 to 9,
// without the brackets.
std::optional<Span> next_shortcut(std::u32string_view core, std::size_t from) {
  std::size_t m = from;
  while (m < core.size() && !is_modifier_symbol(core[m])) ++m;
  if (m == core.size()) return std::nullopt;
  // Stopping at `from` keeps the span from reaching back into one already taken.
  std::size_t start = m;
  while (start > from && may_join_shortcut(core[start - 1])) --start;
  std::size_t end = m + 1;
  while (end < core.size() && may_join_shortcut(core[end])) ++end;
  return Span{start, end};
}

std::size_t count_words(std::u32string_view s) {
  std::size_t words = 0;
  bool in_word = false;
  for (char32_t c : s) {
    const bool space = is_white_space(c);
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

// One line of a catalog translation in display order.
std::u32string visual_catalog_line(std::u32string_view piece) {
  std::size_t begin = 0;
  while (begin < piece.size() && is_white_space(piece[begin])) ++begin;
  if (begin == piece.size()) return std::u32string(piece);
  std::size_t end = piece.size();
  while (end > begin && is_white_space(piece[end - 1])) --end;
  // Outer white space is kept out of the reordering, which would otherwise move it to the opposite
  // end of the line.
  std::u32string_view core = piece.substr(begin, end - begin);

  // A short label's colon belongs at its right end, after the reordered words.
  bool colon_after = false;
  // Longer lines keep their colon in the text, and the algorithm places it.
  if (core.ends_with(U':') && count_words(core.substr(0, core.size() - 1)) <= 3) {
    colon_after = true;
    core.remove_suffix(1);
  }

  // Placeholders and shortcut runs travel through the algorithm as single marker characters.
  std::vector<std::u32string_view> spans;
  std::u32string marked;
  // A line that already uses characters from the marker range goes without protection, as they
  // couldn't be told from real markers.
  bool protect = true;
  for (char32_t c : core)
    if (c >= marker_base && c <= marker_base + 0x3F) protect = false;
  if (!protect) {
    marked.assign(core);
  } else {
    std::size_t pos = 0;
    while (pos < core.size()) {
      // Once the markers run out, the rest of the line is appended below as ordinary text.
      if (spans.size() == max_protected_spans) break;
      const auto placeholder = next_placeholder(core, pos);
      const auto shortcut = next_shortcut(core, pos);
      std::optional<Span> span = placeholder;
      // The earlier span wins. A modifier symbol inside braces therefore stays part of its
      // placeholder, since the search resumes after the closing brace.
      if (shortcut && (!span || shortcut->start < span->start)) span = shortcut;
      if (!span) break;
      marked.append(core.substr(pos, span->start - pos));
      // The marker's offset is the index of its span, so the third one is U+E002.
      marked.push_back(marker_base + static_cast<char32_t>(spans.size()));
      spans.push_back(core.substr(span->start, span->end - span->start));
      pos = span->end;
    }
    marked.append(core.substr(pos));
  }

  std::u32string reordered;
  push_visual_code_points(reordered, marked, true);

  std::u32string out(piece.substr(0, begin));
  for (char32_t c : reordered) {
    // The count test lets private-use characters of an unprotected line through unchanged, because
    // `spans` is empty then.
    if (is_marker(c) && c - marker_base < spans.size()) {
      // The span goes back in its original order, so "{name}" keeps its spelling and its braces
      // aren't mirrored.
      out.append(spans[c - marker_base]);
    } else {
      out.push_back(c);
    }
  }
  if (colon_after) out.push_back(U':');
  out.append(piece.substr(end));
  return out;
}

}  // namespace

void push_visual(std::string& out, std::string_view text, bool rtl_base) {
  std::u32string reordered;
  push_visual_code_points(reordered, utf8::decode(text), rtl_base);
  for (char32_t c : reordered) utf8::append(out, c);
}

VisualText visual(std::string_view text) {
  if (!has_trigger(text)) return VisualText(text);
  std::string out;
  out.reserve(text.size());
  push_visual(out, text, false);
  return VisualText(std::move(out));
}

// Each line is reordered alone, so no word crosses a line feed and the lines keep their sequence.
std::string visual_catalog_text(std::string_view translation) {
  if (!has_trigger(translation)) return std::string(translation);
  const std::u32string all = utf8::decode(translation);
  const std::u32string_view view(all);
  std::u32string out;
  out.reserve(all.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t feed = view.find(U'\n', pos);
    const std::size_t end = feed == std::u32string_view::npos ? view.size() : feed;
    out.append(visual_catalog_line(view.substr(pos, end - pos)));
    // Checked after the piece is appended, so text ending in a line feed goes through one last
    // empty piece and keeps that line feed.
    if (feed == std::u32string_view::npos) break;
    out.push_back(U'\n');
    pos = feed + 1;
  }
  return utf8::encode(out);
}

}  // namespace folvex_ui::bidi
