// Proposing text fields and check boxes for one page: underscore blanks first, then small
// squares, wide boxes and long rules, each admitted only when it collides with nothing admitted
// before; then reading order, the page's cap, captions and unique names.
#include <algorithm>
#include <compare>
#include <unordered_map>

#include "detect_grid.h"
#include "detect_label.h"
#include "folvex/forms/detect.h"

namespace folvex_forms::detect {

namespace {

constexpr double row_height = 8; // points a row's fields may sit below the first one
constexpr double min_text_box_width = 40;
constexpr double min_text_box_height = 12;
// A box taller than this is a text field only with a caption on the line above it (an
// "Address" or "Comments" box): without one it is more likely a frame or a picture's place.
constexpr double max_uncaptioned_box_height = 60;

double centre_height(const Rect &r) { return (r[1] + r[3]) / 2; }

// An admitted proposal and the rectangle its caption is looked for around (a text box's is the
// box as drawn, before it is shrunk into the field).
struct Proposal {
  Candidate candidate;
  Rect caption_rect{};
};

bool is_underscore_run(const std::string &text) {
  return text.size() >= 3 && std::all_of(text.begin(), text.end(), [](char c) { return c == '_'; });
}

// The admitted proposals and the widgets already there, filed for the collision test.
class Admission {
public:
  explicit Admission(std::span<const Rect> existing) {
    for (const Rect &r : existing)
      file(r);
  }
  // Appends the proposal unless it collides.
  void propose(std::vector<Proposal> &admitted, const Rect &rect, bool check_box,
               const Rect &caption_rect) {
    for (const std::size_t i : index_.near(rect))
      if (overlap(rects_[i], rect))
        return;
    file(rect);
    admitted.push_back(Proposal{Candidate{{}, rect, check_box}, caption_rect});
  }

private:
  void file(const Rect &r) {
    index_.add(r, rects_.size());
    rects_.push_back(r);
  }
  grid::Index index_;
  std::vector<Rect> rects_;
};

class WordTest {
public:
  explicit WordTest(std::span<const Word> words) : words_(words) {
    for (std::size_t i = 0; i < words.size(); ++i)
      index.add(words[i].rect, i);
  }
  bool any_overlaps(const Rect &rect) const {
    const auto near = index.near(rect);
    return std::any_of(near.begin(), near.end(),
                       [&](std::size_t i) { return overlap(words_[i].rect, rect); });
  }
  grid::Index index;

private:
  std::span<const Word> words_;
};

void reading_order(std::vector<Proposal> &list) {
  const auto centre_order = [](const Proposal &a, const Proposal &b) {
    return std::strong_order(centre_height(b.candidate.rect), centre_height(a.candidate.rect)) < 0;
  };
  std::stable_sort(list.begin(), list.end(), centre_order);
  std::vector<std::size_t> row(list.size());
  std::size_t current = 0;
  double start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double c = centre_height(list[i].candidate.rect);
    if (i == 0) {
      start = c;
    } else if (c < start - row_height) {
      ++current;
      start = c;
    }
    row[i] = current;
  }
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (row[a] != row[b])
      return row[a] < row[b];
    return std::strong_order(list[a].candidate.rect[0], list[b].candidate.rect[0]) < 0;
  });
  std::vector<Proposal> sorted;
  sorted.reserve(list.size());
  for (const std::size_t i : order)
    sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
}

// Unique names from the captions, remembering per base the first counter not yet known taken:
// a name once taken stays taken, so the search never has to start again at 1.
class Namer {
public:
  explicit Namer(const std::unordered_set<std::string> &taken) : taken_(taken) {}

  std::string name(const std::string &caption, bool check_box) {
    const std::string base = caption.empty() ? (check_box ? "Check Box" : "Text") : caption;
    std::string tried = caption.empty() ? base + "1" : base;
    std::uint64_t &counter = next_.try_emplace(base, 1).first->second;
    while (taken(tried)) {
      ++counter;
      tried = base + std::to_string(counter);
    }
    added_.insert(tried);
    return tried;
  }

private:
  bool taken(const std::string &name) const {
    return taken_.contains(name) || added_.contains(name);
  }
  const std::unordered_set<std::string> &taken_;
  std::unordered_set<std::string> added_;
  std::unordered_map<std::string, std::uint64_t> next_;
};

} // namespace

bool overlap(const Rect &a, const Rect &b) {
  return a[0] < b[2] - 1 && b[0] < a[2] - 1 && a[1] < b[3] - 1 && b[1] < a[3] - 1;
}

std::vector<Candidate> detect(std::span<const Word> words, const Shapes &shapes,
                              std::span<const Rect> existing,
                              const std::unordered_set<std::string> &taken) {
  std::vector<Word> captions;
  std::vector<const Word *> runs;
  for (const Word &word : words)
    if (!is_underscore_run(word.text))
      captions.push_back(word);
  for (const Word &word : words)
    if (is_underscore_run(word.text))
      runs.push_back(&word);
  const WordTest caption_words(captions);

  std::vector<Proposal> found;
  Admission admission(existing);
  for (const Word *run : runs) {
    const Rect &r = run->rect;
    const double h = std::min(std::max(r[3] - r[1], 10.0) * 1.4, 22.0);
    const Rect field{r[0], r[1], r[2], r[1] + h};
    admission.propose(found, field, false, field);
  }
  for (const Rect &box : shapes.boxes) {
    const double w = box[2] - box[0], h = box[3] - box[1];
    if (w >= 5 && w <= 20 && h >= 5 && h <= 20 && std::abs(w / h - 1) < 0.25)
      admission.propose(found, box, true, box);
  }
  for (const Rect &box : shapes.boxes) {
    const double w = box[2] - box[0], h = box[3] - box[1];
    if (w < min_text_box_width || h < min_text_box_height || caption_words.any_overlaps(box))
      continue;
    if (h > max_uncaptioned_box_height &&
        detail::caption_above(captions, &caption_words.index, box).empty())
      continue;
    admission.propose(found, {box[0] + 1, box[1] + 1, box[2] - 1, box[3] - 1}, false, box);
  }
  for (const Rect &line : shapes.lines) {
    const Rect area{line[0], line[1] + 1, line[2], line[1] + 17};
    if (line[2] - line[0] >= 40 && !caption_words.any_overlaps(area))
      admission.propose(found, area, false, area);
  }

  reading_order(found);
  if (found.size() > max_candidates)
    found.resize(max_candidates);
  // Captions come last: they change neither what is admitted nor the order, and the page's cap
  // spares the search for proposals that are dropped.
  Namer namer(taken);
  std::vector<Candidate> out;
  out.reserve(found.size());
  for (Proposal &proposal : found) {
    Candidate &candidate = proposal.candidate;
    candidate.name = namer.name(detail::caption_near(captions, &caption_words.index,
                                                     proposal.caption_rect, candidate.check_box),
                                candidate.check_box);
    out.push_back(std::move(candidate));
  }
  return out;
}

} // namespace folvex_forms::detect
