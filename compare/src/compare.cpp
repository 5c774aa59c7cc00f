// Changes from the edit script, each side's text and line rectangles, and the report text.
#include "folvex/compare/compare.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace folvex_compare {
namespace {

// Only the text takes part in the comparison: a word that merely moved to another place or page
// still equals its old self. The tokens view the words' strings, so the words must outlive them.
std::vector<Token> tokens_of(std::span<const Word> words) {
  std::vector<Token> tokens;
  tokens.reserve(words.size());
  // Taken by reference because a view into a loop copy would dangle.
  for (const Word &word : words)
    tokens.push_back(Token{hash(word.text), word.text});
  return tokens;
}

// The word just after a run, the last word when the run reaches the end, nothing without words.
const Word *position_word(std::span<const Word> words, std::size_t after) {
  if (words.empty())
    return nullptr;
  return &words[std::min(after, words.size() - 1)];
}

} // namespace

// With words, gives their joined text and one rectangle per line; without, only the place where
// the other side's words would belong. If there is no position either, the page stays 0.
Side side(std::span<const Word *const> words, const Word *position) {
  Side result;
  if (words.empty()) {
    if (position) {
      result.page = position->page;
      result.at = position->rect;
    }
    return result;
  }
  // A run that goes on to further pages is still filed under the page of its first word.
  result.page = words.front()->page;
  for (const Word *word : words) {
    if (!result.text.empty() || word != words.front())
      result.text += ' ';
    result.text += word->text;
    const auto &r = word->rect;
    if (!result.rects.empty()) {
      auto &last = result.rects.back();
      const double h = r[3] - r[1];
      // A word joins the last rectangle when their lower edges differ by less than half its
      // height, the gap is under twice its height and it does not start further left. After {100,
      // 700, 130, 710}, the word {135, 701, 160, 711} has a gap of 5 against a limit of 20 and
      // widens it to {100, 700, 160, 711}; a word at y = 688 starts a new one.
      if (std::abs(r[1] - last[1]) < std::max(h, 1.0) * 0.5 &&
          r[0] - last[2] < std::max(h, 4.0) * 2 && r[0] >= last[0] - 1) {
        last = {std::min(last[0], r[0]), std::min(last[1], r[1]), std::max(last[2], r[2]),
                std::max(last[3], r[3])};
        continue;
      }
    }
    result.rects.push_back(r);
  }
  return result;
}

Comparison compare(std::span<const Word> old_words, std::span<const Word> new_words) {
  const std::vector<Token> old_tokens = tokens_of(old_words);
  const std::vector<Token> new_tokens = tokens_of(new_words);
  std::vector<Op> script;
  // The script is never shorter than the longer list, since each step uses up at most one word of
  // each.
  script.reserve(std::max(old_words.size(), new_words.size()));
  diff(old_tokens, new_tokens, script, 0);
  Comparison result;
  result.old_words = old_words.size();
  result.new_words = new_words.size();
  // i and j count the words used so far: Equal moves both, Delete only i, Insert only j.
  std::size_t i = 0, j = 0, step = 0;
  while (step < script.size()) {
    if (script[step] == Op::Equal) {
      ++i, ++j, ++step;
      continue;
    }
    std::vector<const Word *> taken_old, taken_new;
    // Gathers everything up to the next Equal into one change, in whatever order deletes and
    // inserts come. The run has at least one step, so the two lists are never both empty.
    for (; step < script.size() && script[step] != Op::Equal; ++step) {
      if (script[step] == Op::Delete)
        taken_old.push_back(&old_words[i++]);
      else
        taken_new.push_back(&new_words[j++]);
    }
    Change change;
    change.kind = taken_old.empty()   ? Change::Kind::Inserted
                  : taken_new.empty() ? Change::Kind::Deleted
                                      : Change::Kind::Replaced;
    // i and j now stand just past the run, so an empty side is placed at the word that follows.
    // For "a b" against "a x b", the old side of the inserted "x" points at "b".
    change.old_side = side(taken_old, position_word(old_words, i));
    change.new_side = side(taken_new, position_word(new_words, j));
    result.changes.push_back(std::move(change));
  }
  return result;
}

std::string report(const Comparison &comparison, std::string_view old_name,
                   std::string_view new_name) {
  std::size_t replaced = 0, inserted = 0, deleted = 0;
  for (const Change &change : comparison.changes) {
    if (change.kind == Change::Kind::Replaced)
      ++replaced;
    else if (change.kind == Change::Kind::Inserted)
      ++inserted;
    else
      ++deleted;
  }
  std::string out = fmt::format(
      "Compare Report\n\nOld file: {}\nNew file: {}\n\n{} changes: {} replaced, {} inserted, {} "
      "deleted.\n",
      old_name, new_name, comparison.changes.size(), replaced, inserted, deleted);
  std::size_t number = 0;
  for (const Change &change : comparison.changes) {
    const char *label = change.kind == Change::Kind::Inserted  ? "Inserted"
                        : change.kind == Change::Kind::Deleted ? "Deleted"
                                                               : "Replaced";
    // Pages are stored from 0 and printed from 1.
    out += fmt::format("\n{}. {} (old page {}, new page {})\n", ++number, label,
                       change.old_side.page + 1, change.new_side.page + 1);
    if (!change.old_side.text.empty())
      out += fmt::format("   Old: {}\n", change.old_side.text);
    if (!change.new_side.text.empty())
      out += fmt::format("   New: {}\n", change.new_side.text);
  }
  if (comparison.changes.empty())
    out += "\nThe documents' text is identical.\n";
  return out;
}

} // namespace folvex_compare
