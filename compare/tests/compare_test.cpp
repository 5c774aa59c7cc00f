/*
 * Checks the word comparison from its parts up to the printed report. Word lists come mostly from
 * words_of, which lays text out on an imaginary line; compare turns two such lists into changes,
 * and report turns those into text that is matched literally. Other tests call hash, side and diff
 * directly, to pin what a full comparison would blur: the bytes hashed, the merging of rectangles,
 * and the order and length of an edit script. The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "folvex/compare/compare.h"

namespace {

using folvex_compare::Change;
using folvex_compare::Word;

// One word per blank-separated item, ten units high on one line per page, gaps of five units.
std::vector<Word> words_of(const std::string &text, std::size_t page = 0) {
  std::vector<Word> out;
  std::istringstream in(text);
  std::string item;
  double x = 0;
  while (in >> item) {
    // Each word is 20 wide and the next starts 25 further on: the first spans 0 to 20, the second
    // 25 to 45.
    out.push_back(Word{item, page, {x, 100, x + 20, 110}});
    x += 25;
  }
  return out;
}

TEST(WordHash, IsSipHash13OfTheBytesAndOneFF) {
  // Different texts differ, equal ones agree, and the terminator keeps "" apart from "\xff"'s prefix.
  EXPECT_EQ(folvex_compare::hash("word"), folvex_compare::hash("word"));
  EXPECT_NE(folvex_compare::hash("word"), folvex_compare::hash("Word"));
  // The empty text feeds one 0xFF with length 1, "\xff" feeds two with length 2.
  EXPECT_NE(folvex_compare::hash(""), folvex_compare::hash("\xff"));
  // Seven letters and the terminator fill one word exactly; with eight the terminator falls into
  // the next.
  EXPECT_NE(folvex_compare::hash("abcdefg"), folvex_compare::hash("abcdefgh"));
}

TEST(Compare, IdenticalListsGiveTheIdenticalReport) {
  const auto words = words_of("one two three");
  const auto result = folvex_compare::compare(words, words);
  EXPECT_TRUE(result.changes.empty());
  EXPECT_EQ(folvex_compare::report(result, "a.pdf", "b.pdf"),
            "Compare Report\n\nOld file: a.pdf\nNew file: b.pdf\n\n0 changes: 0 replaced, 0 "
            "inserted, 0 deleted.\n\nThe documents' text is identical.\n");
}

TEST(Compare, EmptyOldGivesOneInsertionAtPageOne) {
  // Page 2 counts from zero and is printed as page 3. The old list has no word to point at, so its
  // side keeps page 0 and no position.
  const auto result = folvex_compare::compare({}, words_of("new words", 2));
  ASSERT_EQ(result.changes.size(), 1u);
  const Change &change = result.changes[0];
  EXPECT_EQ(change.kind, Change::Kind::Inserted);
  EXPECT_EQ(change.new_side.text, "new words");
  EXPECT_EQ(change.old_side.page, 0u);
  EXPECT_FALSE(change.old_side.at.has_value());
  EXPECT_EQ(folvex_compare::report(result, "old", "new"),
            "Compare Report\n\nOld file: old\nNew file: new\n\n1 changes: 0 replaced, 1 inserted, "
            "0 deleted.\n\n1. Inserted (old page 1, new page 3)\n   New: new words\n");
}

TEST(Compare, ChangesAndTheirSides) {
  // Case change → replaced; a middle deletion takes the next new word as position; two changes
  // with one equal word between stay two; a change at the end takes the last words as positions.
  const auto old_words = words_of("The quick brown fox jumps over a lazy dog");
  auto new_words = words_of("The Quick brown jumps over the lazy cat");
  // Moves only "jumps", the word after the deleted "fox", to the second page, so the deletion's
  // new page can come from no other word.
  new_words[3].page = 1;
  const auto result = folvex_compare::compare(old_words, new_words);
  ASSERT_EQ(result.changes.size(), 4u);
  EXPECT_EQ(result.changes[0].kind, Change::Kind::Replaced);
  EXPECT_EQ(result.changes[0].old_side.text, "quick");
  EXPECT_EQ(result.changes[0].new_side.text, "Quick");
  EXPECT_EQ(result.changes[1].kind, Change::Kind::Deleted);
  EXPECT_EQ(result.changes[1].old_side.text, "fox");
  EXPECT_EQ(result.changes[1].new_side.page, 1u);
  EXPECT_EQ(result.changes[1].new_side.at, new_words[3].rect);
  // Nothing was inserted, so there is a position but no rectangle of changed words.
  EXPECT_TRUE(result.changes[1].new_side.rects.empty());
  EXPECT_EQ(result.changes[2].old_side.text, "a");
  EXPECT_EQ(result.changes[2].new_side.text, "the");
  EXPECT_EQ(result.changes[3].old_side.text, "dog");
  EXPECT_EQ(result.changes[3].new_side.text, "cat");
  const std::string text = folvex_compare::report(result, "o", "n");
  EXPECT_NE(text.find("4 changes: 3 replaced, 0 inserted, 1 deleted.\n"), std::string::npos);
  // Running the match on to "3." proves that no "New:" line is printed for a deletion.
  EXPECT_NE(text.find("\n2. Deleted (old page 1, new page 2)\n   Old: fox\n\n3."),
            std::string::npos)
      << text;
}

TEST(Compare, DeletionAtTheEndTakesTheLastWordAsPosition) {
  const auto old_words = words_of("a b c d");
  const auto new_words = words_of("a b");
  const auto result = folvex_compare::compare(old_words, new_words);
  ASSERT_EQ(result.changes.size(), 1u);
  // No new word follows the deleted "c d", so the position falls back to "b".
  EXPECT_EQ(result.changes[0].new_side.at, new_words[1].rect);
}

TEST(Compare, LineRectanglesMerge) {
  // Height 10, gaps of 5 merge; a gap of 25 starts a new rectangle; the next line starts another.
  std::vector<Word> words = {{"a", 0, {0, 0, 10, 10}},
                             {"b", 0, {15, 0, 25, 10}},
                             {"c", 0, {50, 0, 60, 10}},
                             {"d", 0, {0, 20, 10, 30}}};
  std::vector<const Word *> pointers;
  for (const Word &w : words)
    pointers.push_back(&w);
  const auto result = folvex_compare::side(pointers, nullptr);
  EXPECT_EQ(result.text, "a b c d");
  ASSERT_EQ(result.rects.size(), 3u);
  EXPECT_EQ(result.rects[0], (std::array<double, 4>{0, 0, 25, 10}));
  EXPECT_EQ(result.rects[1], (std::array<double, 4>{50, 0, 60, 10}));
}

TEST(Compare, LongMiddleWithoutUniqueWordsIsOneReplacement) {
  // 3,001 words in the middle, all repeated: no anchor, so one change replaces the whole middle.
  std::string old_text, new_text;
  // The texts differ in their first and last words. A shortest script would delete the leading x
  // and insert one at the end, two changes, so the single replacement shows that no such script is
  // used here.
  for (int i = 0; i < 1600; ++i)
    old_text += "x y ", new_text += "y x ";
  const auto result = folvex_compare::compare(words_of(old_text), words_of(new_text));
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].kind, Change::Kind::Replaced);
}

TEST(Compare, LongMiddleIsCutAtUniqueAnchors) {
  std::string old_text, new_text;
  for (int i = 0; i < 2000; ++i) {
    old_text += "w" + std::to_string(i) + " ";
    // Word 500 is replaced and word 1500 left out; with the two differing ends that makes four
    // changes, these two at indexes 1 and 2.
    if (i == 500)
      new_text += "changed ";
    else if (i != 1500)
      new_text += "w" + std::to_string(i) + " ";
  }
  // Differ at both ends so that the middle stays long.
  old_text = "head " + old_text + "tail";
  new_text = "HEAD " + new_text + "TAIL";
  const auto result = folvex_compare::compare(words_of(old_text), words_of(new_text));
  ASSERT_EQ(result.changes.size(), 4u);
  EXPECT_EQ(result.changes[1].old_side.text, "w500");
  EXPECT_EQ(result.changes[1].new_side.text, "changed");
  EXPECT_EQ(result.changes[2].kind, Change::Kind::Deleted);
  EXPECT_EQ(result.changes[2].old_side.text, "w1500");
}

TEST(Compare, EqualHashesWithDifferentTextsAreDifferentWords) {
  // A colliding pair must not hide a change.
  const std::vector<folvex_compare::Token> a = {{7, "same"}, {1, "alpha"}};
  const std::vector<folvex_compare::Token> b = {{7, "same"}, {1, "omega"}};
  std::vector<folvex_compare::Op> script;
  folvex_compare::diff(a, b, script, 0);
  EXPECT_EQ(script, (std::vector<folvex_compare::Op>{folvex_compare::Op::Equal,
                                                     folvex_compare::Op::Delete,
                                                     folvex_compare::Op::Insert}));
}

TEST(Compare, MyersFindsAShortestScript) {
  // Edit distance table: the script's inserts and deletes are minimal and replay the new list.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a b c a b b a", "c b a b a c"}, {"x", "y"}, {"a b", "b a"}, {"a a a", "a"}};
  // The distance is both lengths less twice the longest common subsequence: 7 + 6 - 2 * 4 = 5 for
  // the first pair. A replacement counts as two edits, hence 2 for x and y.
  const std::vector<std::size_t> distances = {5, 2, 2, 2};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const auto a = words_of(cases[c].first), b = words_of(cases[c].second);
    std::vector<folvex_compare::Token> ta, tb;
    for (const auto &w : a)
      ta.push_back({folvex_compare::hash(w.text), w.text});
    for (const auto &w : b)
      tb.push_back({folvex_compare::hash(w.text), w.text});
    std::vector<folvex_compare::Op> script;
    folvex_compare::diff(ta, tb, script, 0);
    std::size_t i = 0, j = 0, edits = 0;
    std::vector<std::string> rebuilt;
    for (const auto op : script) {
      if (op == folvex_compare::Op::Equal) {
        EXPECT_EQ(a[i].text, b[j].text);
        rebuilt.push_back(b[j].text), ++i, ++j;
      } else if (op == folvex_compare::Op::Delete) {
        ++i, ++edits;
      } else {
        rebuilt.push_back(b[j++].text), ++edits;
      }
    }
    // Both lists must be used up: a script missing its trailing Equal steps would still have the
    // right edit count.
    EXPECT_EQ(i, a.size());
    EXPECT_EQ(j, b.size());
    EXPECT_EQ(edits, distances[c]) << cases[c].first;
  }
}

} // namespace
