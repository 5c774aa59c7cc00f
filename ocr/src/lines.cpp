// The engine's characters grouped into words.
#include <algorithm>

#include "folvex/ocr/ocr.h"

namespace folvex_ocr {

namespace {

// Turns each line's characters into words: a character whose text is exactly one space closes the
// word being gathered, and the line's end closes the last. Closing joins the texts and takes the
// union of the boxes. Words of nothing but whitespace and lines without words are dropped, so the
// result can be shorter than the input.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
                                         c == '\f' || c == '\v'; });
}

void close_word(std::vector<const Char*>& chars, Line& line) {
  if (chars.empty())
    return;
  Word w;
  w.left = static_cast<float>(chars[0]->left);
  w.top = static_cast<float>(chars[0]->top);
  w.right = static_cast<float>(chars[0]->right);
  w.bottom = static_cast<float>(chars[0]->bottom);
  w.on_line = chars[0]->on_line;
  for (const Char* c : chars) {
    w.on_line.left = std::min(w.on_line.left, c->on_line.left);
    w.on_line.top = std::min(w.on_line.top, c->on_line.top);
    w.on_line.right = std::max(w.on_line.right, c->on_line.right);
    w.on_line.bottom = std::max(w.on_line.bottom, c->on_line.bottom);
    w.text += c->text;
    w.left = std::min(w.left, static_cast<float>(c->left));
    w.top = std::min(w.top, static_cast<float>(c->top));
    w.right = std::max(w.right, static_cast<float>(c->right));
    w.bottom = std::max(w.bottom, static_cast<float>(c->bottom));
  }
  chars.clear();
  // A tab does not separate words in group_lines, so a word can be whitespace alone.
  if (!blank(w.text))
    line.words.push_back(std::move(w));
}

}  // namespace

std::vector<Line> group_lines(const std::vector<std::vector<Char>>& lines) {
  std::vector<Line> out;
  for (const auto& chars : lines) {
    Line line;
    // Points into `lines`; close_word empties it, so a second space in a row adds no word.
    std::vector<const Char*> word;
    for (const Char& c : chars) {
      if (c.text == " ")
        close_word(word, line);
      else
        word.push_back(&c);
    }
    close_word(word, line);
    if (!line.words.empty())
      out.push_back(std::move(line));
  }
  return out;
}

}  // namespace folvex_ocr
