// Queries on page text: ranges, words, hit testing, highlights, area selection, search and case
// folding on page texts laid out by hand; search counts against pdftotext on real pages.
#include <gtest/gtest.h>

#include "folvex/render/text/text_query.h"
#include "fixtures_text.h"

namespace folvex_render::text {
namespace {

// One glyph per entry: text, box, line number and break flag.
struct G {
  // UTF-8 text of one glyph, which may take several bytes.
  std::string text;
  Rect box;
  std::uint32_t line = 0;
  // True puts a word break before this glyph, not after it. A change of line is not flagged here,
  // because the line number already shows it.
  bool brk = false;
};

// Fills three parallel arrays, so entry i of glyphs, lines and breaks describes the same glyph.
// The three pushes have to stay together, or the indices in the expectations below would point at
// the wrong line or flag.
PageText page_of(const std::vector<G> &glyphs) {
  PageText t;
  for (const G &g : glyphs) {
    TextGlyph tg;
    tg.text = g.text;
    tg.rect = g.box;
    // Direction (1, 0) is upright text running left to right. The column test turns one glyph away
    // from it to get a different layout.
    tg.dir = {1, 0};
    t.glyphs.push_back(tg);
    t.lines.push_back(g.line);
    t.breaks.push_back(g.brk);
  }
  return t;
}

// Lines of words, each character a 6-point glyph; words broken by flags, lines 12 points apart.
PageText page_of_lines(const std::vector<std::vector<std::string>> &lines) {
  std::vector<G> glyphs;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    float x = 72;
    // Glyph boxes run from y - 9.6 to y + 2.4, which is 12 points, so the boxes of neighbouring
    // lines touch without overlapping.
    const float y = 100 + 12 * static_cast<float>(l);
    for (std::size_t w = 0; w < lines[l].size(); ++w) {
      const std::u32string chars = [&] {
        std::u32string out;
        const std::string &s = lines[l][w];
        for (std::size_t i = 0; i < s.size();) {
          const auto b = static_cast<unsigned char>(s[i]);
          // The lead byte of a UTF-8 sequence tells its length, so the words passed in must be
          // valid UTF-8 for the offsets to fall on character starts.
          const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
          out.push_back(static_cast<char32_t>(i)); // start offset of the character
          i += n;
        }
        return out;
      }();
      const std::string &s = lines[l][w];
      for (std::size_t c = 0; c < chars.size(); ++c) {
        // A character ends where the next one starts, and the last one ends with the word. This
        // keeps a multi-byte letter whole in one glyph, so expected ranges count letters rather
        // than bytes.
        const std::size_t from = chars[c], to = c + 1 < chars.size() ? chars[c + 1] : s.size();
        // The break flag goes on the first character of a word unless the word opens its line,
        // where the new line number separates it already.
        glyphs.push_back(G{s.substr(from, to - from), Rect{x, y - 9.6f, x + 6, y + 2.4f},
                           static_cast<std::uint32_t>(l), c == 0 && w > 0});
        x += 6;
      }
      // Words sit 3 points apart: "ab" and "cd" cover x 72 to 84 and 87 to 99.
      x += 3;
    }
  }
  return page_of(glyphs);
}

// Ranges are half open and count glyphs: a, b, c, d are 0 to 3 and e, f are 4 and 5. The separator
// comes from the flags and line numbers and has no index, so 3..5 gives "d\ne". An end past the
// last glyph is cut back, while a reversed range or a start past the end gives an empty string.
TEST(TextQueryTest, TextOfJoinsWithSpacesAndLineFeeds) {
  const PageText t = page_of_lines({{"ab", "cd"}, {"ef"}});
  struct Case {
    std::size_t start, end;
    std::string text;
  } cases[] = {{0, 4, "ab cd"}, {3, 5, "d\ne"}, {2, 2, ""}, {3, 1, ""}, {4, 99, "ef"}, {6, 7, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(fmt::format("{}..{}", c.start, c.end));
    EXPECT_EQ(text_of(t, c.start, c.end), c.text);
  }
}

TEST(TextQueryTest, WordAtStopsAtBreaksLinesAndSpaceGlyphs) {
  // "ab cd" where the space is its own glyph, then "ef gh" with a break, then "ij" on line 1
  const PageText t = page_of({{"a", {0, 0, 6, 12}},
                              {"b", {6, 0, 12, 12}},
                              {" ", {12, 0, 15, 12}},
                              {"c", {15, 0, 21, 12}},
                              {"d", {21, 0, 27, 12}},
                              {"e", {40, 0, 46, 12}, 0, true},
                              {"f", {46, 0, 52, 12}},
                              {"i", {0, 20, 6, 32}, 1},
                              {"j", {6, 20, 12, 32}, 1}});
  using W = std::optional<std::pair<std::size_t, std::size_t>>;
  // The pair holds the first and last glyph of the word, both included, unlike the half-open
  // ranges of text_of. Asking at the space glyph, index 2, joins the words on both sides into
  // 0..4. Index 9 is one past the last glyph and gives no word.
  struct Case {
    std::size_t at;
    W word;
  } cases[] = {{0, W{{0, 1}}}, {1, W{{0, 1}}}, {2, W{{0, 4}}},   {3, W{{3, 4}}},
               {5, W{{5, 6}}}, {7, W{{7, 8}}}, {9, std::nullopt}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(word_at(t, c.at), c.word);
  }
}

TEST(TextQueryTest, NearestWeighsVerticalDistanceThreeTimes) {
  // the point (20, 10): glyph 0 lies 2 points to its left, glyph 1 one point above it
  const PageText t2 = page_of({{"a", {12, 5, 18, 15}}, {"b", {14, -5, 26, 9}}});
  // Glyph 0 is 2 points off sideways and scores 2; glyph 1 is 1 point off vertically and scores 3.
  // With equal weights glyph 1 would win by 1 to 2.
  EXPECT_EQ(nearest(t2, 20, 10), 0u); // scores 2 and 3
  // The point lies inside both boxes, so both distances are zero and the lower index has to win.
  EXPECT_EQ(nearest(page_of({{"x", {0, 0, 5, 5}}, {"y", {0, 0, 5, 5}}}), 2, 2), 0u); // ties: first
  EXPECT_EQ(nearest(PageText{}, 0, 0), std::nullopt);
}

TEST(TextQueryTest, HighlightRectanglesFollowLines) {
  const PageText t = page_of_lines({{"abc"}, {"def"}, {"ghi"}});
  const auto rects = line_rects(t, 0, 8); // two full lines and two glyphs of the third
  ASSERT_EQ(rects.size(), 3u);
  // Three glyphs of 6 points from x = 72 end at 90. The third line contributes glyphs 6 and 7, so
  // its rectangle ends at 84.
  EXPECT_EQ(rects[0].x0, 72);
  EXPECT_EQ(rects[0].x1, 90);
  EXPECT_EQ(rects[2].x1, 84);
  EXPECT_TRUE(line_rects(t, 4, 4).empty());
  const std::vector<std::size_t> picked = {0, 1, 3, 2, 4, 99, 5};
  const auto glyph_boxes = glyph_rects(t, picked);
  // 0 and 1 share one; 3, 2 and 4 each start one (not one more than the index before); 99 stops
  ASSERT_EQ(glyph_boxes.size(), 4u);
  // 84 is the right edge of glyph 1, which shows that it was merged into the rectangle glyph 0
  // began.
  EXPECT_EQ(glyph_boxes[0].x1, 84);
}

// The centres lie at x = 5, 15 and 25, all at y = 5. A glyph is taken by its centre, so
// overlapping the area is not enough.
TEST(TextQueryTest, AreaSelectionTakesCentresEdgesIncluded) {
  const PageText t =
      page_of({{"a", {0, 0, 10, 10}}, {"b", {10, 0, 20, 10}}, {"c", {20, 0, 30, 10}}});
  // corners given in reverse; the right edge passes through b's centre, c overlaps but its
  // centre lies outside
  EXPECT_EQ(glyphs_in(t, Rect{15, 12, 0, 0}), (std::vector<std::size_t>{0, 1}));
  // Here x runs from 15 to 22: b's centre is on the left edge and counts, while c's box starts at
  // 20 but its centre at 25 is outside.
  EXPECT_EQ(glyphs_in(t, Rect{15, 12, 22, 0}), (std::vector<std::size_t>{1}));
}

TEST(TextQueryTest, ColumnTextLaysCellsOutInRowsAndTabs) {
  // a table whose cells are separate lines of the page text: two rows of two cells, the second
  // row's cells in Hebrew
  const PageText t = page_of({{"a", {10, 0, 16, 10}, 0},
                              {"b", {16, 0, 22, 10}, 0},
                              {"c", {60, 1, 66, 11}, 1},
                              {"\u05D0", {10, 20, 16, 30}, 2},
                              {"\u05D1", {60, 20, 66, 30}, 3},
                              {"d", {80, 1, 86, 11}, 4, true}});
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(column_text(t, all), "ab\tc\td\n\u05D1\t\u05D0");
  // Glyph 1 is not picked, so b is absent from the first cell, and index 99 lies past the page and
  // is ignored.
  const std::vector<std::size_t> gappy = {0, 2, 99};
  EXPECT_EQ(column_text(t, gappy), "a\tc");
  PageText turned = t;
  // One turned glyph is enough to give up the table layout: the result then follows the page's own
  // lines, one per row, without tabs.
  turned.glyphs[0].dir = {0, 1};
  EXPECT_EQ(column_text(turned, all), "ab\nc\n\u05D0\n\u05D1\nd");
}

TEST(TextQueryTest, FindMatchesFoldedWholeWordsAcrossBreaks) {
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> lines;
    std::string needle;
    bool match_case, whole_words;
    // Half-open glyph ranges. Breaks and line changes match a space but take no index, so "big
    // cat" over two three-letter words is {0, 6}; a tab glyph between them does take one, giving
    // {0, 7}.
    std::vector<GlyphRange> found;
  };
  const std::vector<Case> cases = {
      {"capitals found by small letters", {{"HELLO", "World"}}, "hello", false, false, {{0, 5}}},
      {"match case keeps them apart", {{"HELLO", "hello"}}, "hello", true, false, {{5, 10}}},
      {"dotted capital I matches small i", {{"\u0130stanbul"}}, "istanbul", false, false, {{0, 8}}},
      {"dotless small i matches capital I", {{"D\u0131\u015F"}}, "DIS", false, false, {}},
      {"dotless small i folds to i", {{"d\u0131\u015F"}}, "di\u015F", false, false, {{0, 3}}},
      {"sharp s folds to itself, not ss", {{"Stra\u00DFe"}}, "strasse", false, false, {}},
      {"sharp s matches sharp s", {{"STRA\u00DFE"}}, "stra\u00DFe", false, false, {{0, 6}}},
      {"final sigma stays final",
       {{"\u039F\u0394\u039F\u03A3"}},
       "\u03BF\u03B4\u03BF\u03C2",
       false,
       false,
       {}},
      {"capital sigma folds to small sigma",
       {{"\u039F\u0394\u039F\u03A3"}},
       "\u03BF\u03B4\u03BF\u03C3",
       false,
       false,
       {{0, 4}}},
      {"whole words skip a letter inside a word",
       {{"a", "banana", "a"}},
       "a",
       false,
       true,
       {{0, 1}, {7, 8}}},
      {"whole words take digits as word characters",
       {{"x1", "x", "1x"}},
       "x",
       false,
       true,
       {{2, 3}}},
      {"two spaces in the needle match one break",
       {{"big", "cat"}},
       "big  cat",
       false,
       false,
       {{0, 6}}},
      {"a line change counts as a space", {{"big"}, {"cat"}}, "big cat", false, false, {{0, 6}}},
      {"a white-space glyph between words counts as one space",
       {{"Big", "\t", "CAT"}},
       "big cat",
       false,
       false,
       {{0, 7}}},
      {"matches never overlap", {{"aaaa"}}, "aa", false, false, {{0, 2}, {2, 4}}},
      {"hyphenated line end: the hyphen stays", {{"exam-"}, {"ple"}}, "example", false, false, {}},
      {"hyphenated line end: found with the hyphen and a space",
       {{"exam-"}, {"ple"}},
       "exam- ple",
       false,
       false,
       {{0, 8}}},
      {"hyphenated line end: the first half is a whole word",
       {{"exam-"}, {"ple"}},
       "exam",
       false,
       true,
       {{0, 4}}},
      {"blank needle finds nothing", {{"a"}}, " \t ", false, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Vectors are compared whole, so an additional, missing or reordered match fails the case.
    EXPECT_EQ(find_opts(page_of_lines(c.lines), c.needle, c.match_case, c.whole_words), c.found);
  }
}

// Both Turkish forms of i and the plain capital meet at "i". Sharp s stays one letter, its capital
// folds to it, and the micro sign is not turned into the Greek letter mu.
TEST(TextQueryTest, FoldCaseTable) {
  struct Case {
    std::string in, out;
  } cases[] = {{"\u0130", "i"},
               {"\u0131", "i"},
               {"I", "i"},
               {"ABC xyz 123", "abc xyz 123"},
               {"\u00C0", "\u00E0"},
               {"\u00DF", "\u00DF"},
               {"\u03A3\u03A3", "\u03C3\u03C3"},
               {"\u1E9E", "\u00DF"},
               {"\u00B5", "\u00B5"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(fold_case(c.in), c.out);
  }
}

// Whole-word, case-sensitive counts of words in pdftotext's text of the same pages.
TEST(TextQueryTest, SearchCountsEqualPdftotextCounts) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("ps2pdf"));
  folvex_testing::TempDir dir;
  std::string ps = "%!PS\n/Helvetica findfont 10 scalefont setfont\n";
  const char *sentences[] = {"the cat sat on the mat and the dog sat too",
                             "a cat is not a dog, but the cat thinks so",
                             "the end of the story of the cat"};
  // Thirty lines from y = 740 down to 334 fit on one page, and i % 3 uses each sentence ten times.
  for (int i = 0; i < 30; ++i)
    ps += fmt::format("72 {} moveto ({}) show\n", 740 - 14 * i, sentences[i % 3]);
  ps += "showpage\n";
  const auto pdf = folvex_render_tests::ps2pdf(dir, "plain", ps);
  const std::string theirs =
      folvex_testing::run_tool({"pdftotext", "-q", pdf.string(), "-"}).output;
  folvex_render::raster::PageRenderer renderer(
      folvex_render_tests::bytes_of(folvex_testing::read_file(pdf)), {});
  const PageText ours = folvex_render_tests::page_text(renderer, 0);
  // "a" also occurs inside "cat" and "sat", which tests the word boundaries, and "mouse" is
  // absent, so both sides must count zero.
  for (const std::string w : {"the", "cat", "sat", "dog", "a", "story", "so", "mouse"}) {
    SCOPED_TRACE(w);
    std::size_t count = 0;
    for (std::size_t at = 0; (at = theirs.find(w, at)) != std::string::npos; at += w.size()) {
      // The cast matters because std::isalnum is undefined for negative char values, which bytes
      // above 127 can be.
      auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
      const bool left = at == 0 || !word_char(theirs[at - 1]);
      const bool right = at + w.size() >= theirs.size() || !word_char(theirs[at + w.size()]);
      // Adds 1 when neither neighbour is a letter or digit. The comma in "dog," is neither, so
      // that word counts.
      count += left && right;
    }
    EXPECT_EQ(find_opts(ours, w, true, true).size(), count);
  }
  // Each of the three sentences holds "the cat" once, so 30 lines give 30 matches.
  EXPECT_EQ(find_opts(ours, "the cat", true, true).size(), 30u);
}

} // namespace
} // namespace folvex_render::text
