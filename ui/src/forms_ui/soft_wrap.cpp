// Laying out the multi-line editor's text in the appearance's lines, and keeping its soft
// breaks across the edits the toolkit makes.
#include "folvex/ui/forms_ui/soft_wrap.h"

#include <algorithm>

#include "folvex/cos/utf8.h"
#include "folvex/fonts/text.h"

namespace folvex_ui::forms_ui {

namespace {

// As the appearance of a multi-line field: a 1-point border and 2 points inside it, lines
// 1.15 font sizes apart, automatic sizes from 12 down to 4.5 in half points.
constexpr double frame_inset = 1 + 2;
constexpr double line_gap = 1.15;
constexpr double auto_largest = 12, auto_smallest = 4.5, auto_least = 4;

} // namespace

// A positive da_size is used as it is, even if the text then overflows. Otherwise the largest size
// whose lines fit the height wins, and the text is wrapped anew at each step because a smaller
// size may need fewer lines. A widget 40 high leaves 34: three lines need 34.5 at size 10 but
// about 32.8 at 9.5, so 9.5 is taken. When not even 4.5 fits, 4 stays.
WrapBox wrap_box(std::string_view text, double da_size, double widget_width, double widget_height) {
  WrapBox box;
  box.width = std::max(widget_width - 2 * frame_inset, 1.0);
  if (da_size > 0) {
    box.size = da_size;
    return box;
  }
  box.size = auto_least;
  for (double s = auto_largest; s >= auto_smallest; s -= 0.5) {
    const auto lines = folvex_fonts::wrap(text, s, box.width);
    if (s * static_cast<double>(lines.size()) * line_gap <= widget_height - 2 * frame_inset) {
      box.size = s;
      break;
    }
  }
  return box;
}

// Each \r or \n in the text is a hard break and is copied through; only the added \n bytes are
// listed in soft, as ascending offsets into shown. "ab cd" broken between its words becomes "ab
// \ncd" with soft {3}.
Wrapped soft_wrap(std::string_view text, double size, double width) {
  Wrapped out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::string_view para =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const auto lines = folvex_fonts::wrap(para, size, width);
    // The lines are the paragraph's bytes in order; a break between words took one space.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      out.shown.append(para.substr(pos, lines[i].size()));
      pos += lines[i].size();
      if (i + 1 == lines.size())
        break;
      // The space at the break stays in shown, so removing the soft breaks gives back the exact
      // text. A break inside a long word has no space to keep.
      if (pos < para.size() && para[pos] == ' ') {
        out.shown.push_back(' ');
        ++pos;
      }
      out.soft.push_back(out.shown.size());
      out.shown.push_back('\n');
    }
    out.shown.append(para.substr(std::min(pos, para.size()))); // nothing, unless measures differ
    if (end == std::string_view::npos)
      break;
    out.shown.push_back(text[end]);
    start = end + 1;
  }
  return out;
}

// Takes the breaks from lines already laid out instead of measuring. For "one two three" in the
// lines "one two" and "three", starts is {2}, so a break goes in before word 2, at offset 8.
Wrapped soft_breaks(std::string_view text, const std::vector<std::string> &lines) {
  // Where each line after the first begins, counted in words.
  std::vector<std::size_t> starts;
  std::size_t words = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) starts.push_back(words);
    if (!lines[i].empty()) words += static_cast<std::size_t>(std::ranges::count(lines[i], ' ')) + 1;
  }
  Wrapped out;
  out.shown.reserve(text.size() + starts.size());
  std::size_t word = 0, next = 0;
  bool in_word = false, hard_break = false;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t pos, std::size_t length) {
    const bool space = folvex_cos::utf8::is_white_space(c);
    if (!space && !in_word) {
      while (next < starts.size() && starts[next] < word) ++next;
      // An empty line repeats the start of the next one, yet a word gets at most one soft break,
      // and none if a hard break already precedes it.
      if (next < starts.size() && starts[next] == word && word > 0) {
        if (!hard_break) {
          out.soft.push_back(out.shown.size());
          out.shown.push_back('\n');
        }
        ++next;
      }
      ++word;
      hard_break = false;
    }
    if (space && (c == '\n' || c == '\r')) hard_break = true;
    in_word = !space;
    out.shown.append(text.substr(pos, length));
  });
  return out;
}

// Drops bytes by offset, not by value, so hard breaks survive. The offsets in soft must be
// ascending, as next only moves forward.
std::string unwrap(const Wrapped &w) {
  std::string out;
  out.reserve(w.shown.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < w.shown.size(); ++i) {
    if (next < w.soft.size() && w.soft[next] == i) {
      ++next;
      continue;
    }
    out.push_back(w.shown[i]);
  }
  return out;
}

// A position right at a soft break lands after it, at the start of the next line: with "ab \ncd"
// and soft {3}, 3 becomes 4.
std::size_t shown_at(const Wrapped &w, std::size_t value_pos) {
  std::size_t shown = value_pos;
  for (const std::size_t s : w.soft)
    if (s <= shown)
      ++shown;
  return std::min(shown, w.shown.size());
}

// Both sides of a soft break give the same value position: 3 and 4 in "ab \ncd" are both 3.
std::size_t value_at(const Wrapped &w, std::size_t shown_pos) {
  std::size_t before = 0;
  for (const std::size_t s : w.soft)
    if (s < shown_pos)
      ++before;
  return shown_pos - before;
}

// Finds the one changed stretch between the common head and tail, then keeps the soft breaks
// before it, shifts those after it by the change in length and drops those within.
Carried carry(const Wrapped &before, std::string_view after) {
  const std::string_view old = before.shown;
  std::size_t head = 0;
  while (head < old.size() && head < after.size() && old[head] == after[head])
    ++head;
  std::size_t tail = 0;
  // The tail may not overlap the head, or repeated bytes would count twice: from "aa" to "aaa" the
  // head is 2 and the tail 0.
  while (tail < old.size() - head && tail < after.size() - head &&
         old[old.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  const std::size_t cut_end = old.size() - tail; // old [head, cut_end) became new [head, ...)
  const std::ptrdiff_t delta =
      static_cast<std::ptrdiff_t>(after.size()) - static_cast<std::ptrdiff_t>(old.size());
  Carried out;
  out.wrapped.shown = std::string(after);
  out.at = head;
  std::size_t removed_soft = 0;
  for (const std::size_t s : before.soft) {
    if (s < head)
      out.wrapped.soft.push_back(s);
    else if (s >= cut_end)
      out.wrapped.soft.push_back(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s) + delta));
    else
      ++removed_soft;
  }
  // True when the edit took out soft breaks and nothing else, as when "ab \ncd" becomes "ab cd":
  // the value itself has not changed.
  out.only_soft = removed_soft > 0 && removed_soft == cut_end - head && after.size() - tail == head;
  return out;
}

} // namespace folvex_ui::forms_ui
