// Proposing fields from a page's words and shapes: kinds, admission, captions, reading order and
// names.
#include <gtest/gtest.h>

#include <string>

#include "folvex/forms/detect.h"

namespace {

namespace detect = folvex_forms::detect;
using detect::Candidate;
using detect::Rect;
using detect::Shapes;
using detect::Word;

std::vector<Candidate> run(const std::vector<Word> &words, const Shapes &shapes,
                           const std::vector<Rect> &existing = {},
                           const std::unordered_set<std::string> &taken = {}) {
  return detect::detect(words, shapes, existing, taken);
}

TEST(DetectFields, BoxesBecomeCheckBoxesOrTextFieldsBySize) {
  struct Case {
    const char *what;
    Rect box;
    std::vector<Word> words;
    std::vector<Candidate> want;
  };
  const Case cases[] = {
      {"12 x 10 is square enough", {10, 10, 22, 20}, {}, {{"Check Box1", {10, 10, 22, 20}, true}}},
      {"13 x 10 is neither", {10, 10, 23, 20}, {}, {}},
      {"4 x 4 is too small", {10, 10, 14, 14}, {}, {}},
      {"20-point square", {20, 20, 40, 40}, {}, {{"Check Box1", {20, 20, 40, 40}, true}}},
      {"an empty wide box", {100, 100, 300, 120}, {}, {{"Text1", {101, 101, 299, 119}, false}}},
      {"a wide box with a word inside",
       {100, 100, 300, 120},
       {{"Hello", {110, 105, 140, 115}}},
       {}},
      {"too low for text", {100, 100, 300, 111}, {}, {}},
      {"too tall for text", {100, 100, 300, 161}, {}, {}},
      {"a tall box with its caption on the line above",
       {100, 100, 400, 180},
       {{"Address:", {100, 182, 150, 192}}},
       {{"Address", {101, 101, 399, 179}, false}}},
      {"a tall box whose nearest word above is too far",
       {100, 100, 400, 180},
       {{"Address:", {100, 205, 150, 215}}},
       {}},
      {"a tall box with a word only to its left",
       {100, 100, 400, 180},
       {{"Address:", {40, 135, 90, 145}}},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.words, Shapes{{c.box}, {}}), c.want);
  }
}

TEST(DetectFields, UnderscoreRunsAndRulesGiveTextFieldsWithTheirCaptions) {
  const std::vector<Word> words = {
      {"Email:", {60, 700, 95, 710}},    {"__________", {100, 700, 160, 710}},
      {"Email:", {60, 600, 95, 610}},    {"__________", {100, 600, 160, 610}},
      {"Signature", {40, 500, 90, 510}}, {"Full", {300, 433, 320, 443}},
      {"name", {323, 433, 350, 443}},    {"Subscribe", {115, 300, 160, 310}},
      {"__", {40, 200, 50, 210}},        {"Notes", {10, 200, 35, 210}},
  };
  const Shapes shapes{{{300, 400, 500, 430}, {100, 300, 110, 310}},
                      {{100, 500, 300, 500}, {60, 200, 200, 200}, {320, 405, 480, 405}}};
  const std::vector<Candidate> want = {
      {"Email", {100, 700, 160, 714}, false},
      {"Email2", {100, 600, 160, 614}, false},
      {"Signature", {100, 501, 300, 517}, false},
      {"Full name", {301, 401, 499, 429}, false},
      {"Subscribe", {100, 300, 110, 310}, true},
      // A word of underscores ends the walk to the left: the caption stays empty.
      {"Text1", {60, 201, 200, 217}, false},
  };
  // The rule inside the text box collides with it and is dropped: boxes come before rules.
  EXPECT_EQ(run(words, shapes), want);
}

TEST(DetectFields, CaptionsFollowTheirWalks) {
  struct Case {
    const char *what;
    std::vector<Word> words;
    Rect rect;
    bool check_box;
    std::string want;
  };
  const Case cases[] = {
      {"words within 24 points join",
       {{"First", {0, 0, 30, 10}}, {"name", {40, 0, 70, 10}}},
       {80, 0, 200, 14},
       false,
       "First name"},
      {"a far word stands alone",
       {{"Far", {0, 0, 20, 10}}, {"name", {60, 0, 90, 10}}},
       {100, 0, 200, 14},
       false,
       "name"},
      {"the nearest may be 250 away", {{"Name", {0, 0, 30, 10}}}, {270, 0, 400, 14}, false, "Name"},
      {"but not farther", {{"Name", {0, 0, 30, 10}}}, {281, 0, 400, 14}, false, ""},
      {"a check box caption starts within 24",
       {{"Yes", {135, 0, 150, 10}}},
       {100, 0, 110, 10},
       true,
       ""},
      {"check box words to the right",
       {{"I", {112, 0, 115, 10}}, {"agree", {118, 0, 140, 10}}},
       {100, 0, 110, 10},
       true,
       "I agree"},
      {"line above: the nearest line only",
       {{"Top", {0, 120, 30, 130}}, {"Near", {0, 112, 30, 122}}, {"too", {35, 113, 50, 123}}},
       {0, 80, 200, 110},
       false,
       "Near too"},
      {"punctuation cleaned",
       {{"Date", {0, 0, 20, 10}}, {"(dd/mm/yyyy):", {22, 0, 70, 10}}},
       {80, 0, 200, 14},
       false,
       "Date dd/mm/yyyy"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(detect::label_for(c.words, c.rect, c.check_box), c.want);
  }
}

TEST(DetectFields, CleaningKeepsLettersDigitsDashesAndSlashes) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"Date of birth (dd/mm/yyyy)", "Date of birth dd/mm/yyyy"},
      {"Name:", "Name"},
      {"________", ""},
      {"  Straße\tNr.\n ", "Straße Nr"},
      {"Post-code", "Post-code"},
      // Cut to 40 characters, then trimmed: the blank at the cut goes.
      {"0123456789 0123456789 0123456789 abcdef tail", "0123456789 0123456789 0123456789 abcdef"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(detect::clean(c.in), c.want);
  }
  // Characters, not bytes, are counted.
  std::string umlauts;
  for (int i = 0; i < 45; ++i)
    umlauts += "Ä";
  EXPECT_EQ(detect::clean(umlauts), umlauts.substr(0, 80));
}

TEST(DetectFields, NamesSkipTakenNamesAndFollowReadingOrder) {
  // Two check boxes on one row (the right one painted first) and one on the next row.
  const Shapes boxes{{{200, 100, 210, 110}, {100, 104, 110, 114}, {100, 80, 110, 90}}, {}};
  const auto fresh = run({}, boxes);
  ASSERT_EQ(fresh.size(), 3u);
  EXPECT_EQ(fresh[0], (Candidate{"Check Box1", {100, 104, 110, 114}, true}));
  EXPECT_EQ(fresh[1], (Candidate{"Check Box2", {200, 100, 210, 110}, true}));
  EXPECT_EQ(fresh[2].name, "Check Box3");
  const auto beside = run({}, boxes, {}, {"Check Box1", "Check Box3"});
  EXPECT_EQ(beside[0].name, "Check Box2");
  EXPECT_EQ(beside[1].name, "Check Box4");
  EXPECT_EQ(beside[2].name, "Check Box5");
  // A caption that is taken goes on with 2, 3, … past every taken one.
  std::vector<Word> words;
  Shapes rules;
  for (int i = 0; i < 4; ++i) {
    const double y = 700 - 40.0 * i;
    words.push_back({"Phone", {0, y, 30, y + 10}});
    rules.lines.push_back({40, y, 200, y});
  }
  const auto phones = run(words, rules, {}, {"Phone", "Phone3"});
  std::vector<std::string> names;
  for (const auto &c : phones)
    names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Phone2", "Phone4", "Phone5", "Phone6"}));
}

TEST(DetectFields, ExistingWidgetsAndEarlierProposalsBlock) {
  const Shapes shapes{{{100, 100, 300, 120}, {100, 100, 110, 110}}, {{100, 99, 300, 99}}};
  // The check box is admitted first; the text box then collides with it, and the rule's writing
  // area with the check box too.
  EXPECT_EQ(run({}, shapes), (std::vector<Candidate>{{"Check Box1", {100, 100, 110, 110}, true}}));
  // Rectangles sharing just one point do not collide.
  EXPECT_EQ(run({}, Shapes{{{10, 10, 20, 20}, {19, 10, 29, 20}}, {}}).size(), 2u);
  EXPECT_TRUE(run({}, shapes, {{0, 0, 400, 200}}).empty());
}

TEST(DetectFields, AHugePageGivesItsFirstThousandInReadingOrder) {
  // 200,000 small squares: the grid keeps the collision tests near each square.
  Shapes squares;
  for (int row = 0; row < 400; ++row)
    for (int column = 0; column < 500; ++column)
      squares.boxes.push_back({column * 12.0, row * 12.0, column * 12.0 + 10, row * 12.0 + 10});
  const auto found = run({}, squares);
  ASSERT_EQ(found.size(), detect::max_candidates);
  // The top row first, left to right, then the start of the next one.
  EXPECT_EQ(found.front().rect, (Rect{0, 399 * 12.0, 10, 399 * 12.0 + 10}));
  EXPECT_EQ(found[499].rect, (Rect{499 * 12.0, 399 * 12.0, 499 * 12.0 + 10, 399 * 12.0 + 10}));
  EXPECT_EQ(found[500].rect, (Rect{0, 398 * 12.0, 10, 398 * 12.0 + 10}));
  EXPECT_EQ(found.back().name, "Check Box1000");
}

} // namespace
