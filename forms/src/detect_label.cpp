// Finding a field's caption among the words beside it or on the line above, and cleaning it into
// a field name.
#include <algorithm>
#include <numeric>

#include "detect_label.h"
#include "folvex/cos/utf8.h"
#include "text_classes.h"

namespace folvex_forms::detect {

namespace {

constexpr double max_word_gap = 24;         // points between the words of one caption
constexpr double check_caption_reach = 200; // points right of a check box its caption may start
constexpr double text_caption_reach = 250;  // points left of a text field its caption may end
constexpr double above_reach = 24;          // points above a field the caption line may sit

double centre_y(const Rect &r) { return (r[1] + r[3]) / 2; }

// True for an empty text too, since all_of over nothing holds; unlike the test in detect, it also
// accepts one or two underscores.
bool only_underscores(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '_'; });
}

// The words among `pool` passing `keep`, stably sorted by left x.
template <typename Keep>
std::vector<const Word *> by_left(std::span<const Word> words, std::span<const std::size_t> pool,
                                  Keep keep) {
  std::vector<const Word *> out;
  for (const std::size_t i : pool)
    if (keep(words[i]))
      out.push_back(&words[i]);
  // strong_order ranks even NaN coordinates, where a plain < would break the ordering
  // std::stable_sort requires. Words with the same left edge keep their order in the pool.
  std::stable_sort(out.begin(), out.end(), [](const Word *a, const Word *b) {
    return std::strong_order(a->rect[0], b->rect[0]) < 0;
  });
  return out;
}

std::string joined(const std::vector<const Word *> &taken) {
  std::string text;
  for (const Word *word : taken) {
    if (!text.empty())
      text += ' ';
    text += word->text;
  }
  return text;
}

// Yields numbers into `words`, so the index must have been filled from the same words in the same
// order. It may return words outside the region, and without an index it returns them all; that is
// why the callers repeat the exact test on each word.
std::vector<std::size_t> pool_of(std::span<const Word> words, const grid::Index *index,
                                 const Rect &region) {
  if (index)
    return index->near(region);
  std::vector<std::size_t> all(words.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

std::string check_box_caption(std::span<const Word> words, const grid::Index *index,
                              const Rect &rect, double c, double t) {
  // A word that passes the test below has its left edge and centre height inside this region, so
  // the index cannot miss it. Widening the test means widening the region as well.
  const auto pool =
      pool_of(words, index, {rect[2] - 1, c - t, rect[2] + check_caption_reach, c + t});
  const auto right = by_left(words, pool, [&](const Word &w) {
    return std::abs(centre_y(w.rect) - c) < t && w.rect[0] >= rect[2] - 1 &&
           w.rect[0] - rect[2] < check_caption_reach;
  });
  // Follows the words rightwards until a gap exceeds max_word_gap. With the box ending at 100 and
  // words at 110–130, 135–160 and 190–220, the gaps are 10, 5 and 30, so the first two words form
  // the caption.
  std::vector<const Word *> taken;
  double previous = rect[2];
  for (const Word *word : right) {
    if (word->rect[0] > previous + max_word_gap)
      break;
    taken.push_back(word);
    previous = word->rect[2];
  }
  return clean(joined(taken));
}

std::string left_caption(std::span<const Word> words, const grid::Index *index, const Rect &rect,
                         double c, double t) {
  const auto pool =
      pool_of(words, index, {rect[0] - text_caption_reach, c - t, rect[0] + 1, c + t});
  const auto left = by_left(words, pool, [&](const Word &w) {
    return std::abs(centre_y(w.rect) - c) < t && w.rect[2] <= rect[0] + 1 &&
           rect[0] - w.rect[2] < text_caption_reach;
  });
  // Walks from the field leftwards. The gap limit applies only once a word is taken, so a caption
  // may stand far from its field: for a field at 300, "Name" at 100–130 is taken across 170
  // points, "Full" at 75–97 joins it, and a word ending at 40 stops the walk.
  std::vector<const Word *> taken;
  double previous = rect[0];
  for (auto it = left.rbegin(); it != left.rend(); ++it) {
    const Word *word = *it;
    if (previous - word->rect[2] > max_word_gap && !taken.empty())
      break;
    // Text beyond an underscore word belongs to that earlier blank. If the underscores come first,
    // the caption stays empty and caption_near tries the line above.
    if (only_underscores(word->text))
      break;
    taken.insert(taken.begin(), word);
    previous = word->rect[0];
  }
  return clean(joined(taken));
}

std::string above_caption(std::span<const Word> words, const grid::Index *index, const Rect &rect) {
  const auto pool =
      pool_of(words, index, {rect[0] - 4, rect[3] - 1, rect[2], rect[3] + above_reach});
  std::vector<std::size_t> above;
  for (const std::size_t i : pool) {
    const Rect &r = words[i].rect;
    if (r[1] >= rect[3] - 1 && r[1] < rect[3] + above_reach && r[0] < rect[2] && r[2] > rect[0] - 4)
      above.push_back(i);
  }
  // Needed before front() below, which is undefined on an empty vector.
  if (above.empty())
    return {};
  // Of the lines within reach only the lowest is used. For centres at 508, 509.5 and 520, nearest
  // is 508, the first two words make the line and the third is left out.
  double nearest = centre_y(words[above.front()].rect);
  for (const std::size_t i : above)
    nearest = std::min(nearest, centre_y(words[i].rect));
  std::vector<std::size_t> line;
  for (const std::size_t i : above)
    if (std::abs(centre_y(words[i].rect) - nearest) < 3)
      line.push_back(i);
  return clean(joined(by_left(words, line, [](const Word &) { return true; })));
}

} // namespace

namespace detail {

std::string caption_near(std::span<const Word> words, const grid::Index *index, const Rect &rect,
                         bool check_box) {
  const double c = centre_y(rect);
  // Half the height of the band in which a word's centre must lie around the field's. A field 20
  // high gives 14; one 6 high counts as 10 and gives 7, so small check boxes still reach their
  // text.
  const double t = std::max(rect[3] - rect[1], 10.0) * 0.7;
  if (check_box)
    return check_box_caption(words, index, rect, c, t);
  std::string caption = left_caption(words, index, rect, c, t);
  if (caption.empty())
    caption = above_caption(words, index, rect);
  return caption;
}

std::string caption_above(std::span<const Word> words, const grid::Index *index, const Rect &rect) {
  return above_caption(words, index, rect);
}

} // namespace detail

std::string label_for(std::span<const Word> words, const Rect &rect, bool check_box) {
  return detail::caption_near(words, nullptr, rect, check_box);
}

// Turns other characters into spaces, then folds the spaces: "Name (first):" becomes "Name first".
// A text of punctuation alone comes out empty, which callers treat as no caption.
std::string clean(std::string_view text) {
  std::u32string kept;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    kept.push_back(text::is_letter_or_digit(c) || c == U'-' || c == U'/' ? c : U' ');
  });
  std::u32string folded;
  for (const char32_t c : kept) {
    if (c == U' ' && (folded.empty() || folded.back() == U' '))
      continue;
    folded.push_back(c);
  }
  // The cap counts code points, so it cannot split a UTF-8 sequence. Cutting comes before trimming
  // because the cut itself may leave a space at the end.
  if (folded.size() > max_caption_chars)
    folded.resize(max_caption_chars);
  while (!folded.empty() && folded.back() == U' ')
    folded.pop_back();
  return folvex_cos::utf8::encode(folded);
}

} // namespace folvex_forms::detect
