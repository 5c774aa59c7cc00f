// Line breaking and placing of text with the standard fonts' widths. Expected widths are sums of
// the Helvetica table's thousandths worked out by hand (H 680, e 556, l 260, o 556, space 260 …).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/xfa/text.h"

namespace {

namespace xm = folvex_xfa::model;
namespace xt = folvex_xfa::text;

xm::Run run_of(std::string text) {
  xm::Run r;
  r.text = std::move(text);
  return r;
}

std::vector<xm::Paragraph> one(std::vector<xm::Run> runs) {
  xm::Paragraph p;
  p.runs = std::move(runs);
  return {p};
}

xt::Style helvetica(double size = 10) {
  xt::Style s;
  s.size = size;
  return s;
}

const xt::Embed no_embed = [](std::string_view) { return std::string(); };

std::vector<std::string> texts(const xt::Laid &laid) {
  std::vector<std::string> out;
  for (const auto &s : laid.spans)
    out.push_back(s.text);
  return out;
}

TEST(XfaTextLayout, HelloWorldIsOneSpanAtTheMarginAndItsBaseline) {
  xt::ParaFormat f;
  f.margin_left = 4;
  f.space_above = 3;
  const auto laid =
      xt::layout(xt::plain("Hello world"), {100, 200, 1000, 50}, f, helvetica(), no_embed);
  ASSERT_EQ(laid.spans.size(), 1u);
  EXPECT_EQ(laid.spans[0].text, "Hello world");
  EXPECT_DOUBLE_EQ(laid.spans[0].x, 104);
  EXPECT_NEAR(laid.spans[0].y, 200 + 3 + 8.95, 1e-9);
  EXPECT_NEAR(laid.height, 11.5 + 3, 1e-9);
  EXPECT_NEAR(xt::width_of("Hello world", 10, {}, false), 49.99, 1e-9);
}

// Each case: the runs of one paragraph, the box width and the texts of the spans per line.
TEST(XfaTextLayout, BreaksWordsAndCutsOverlongOnes) {
  xm::Run bold = run_of("Bold");
  bold.bold = true;
  struct Case {
    const char *name;
    std::vector<xm::Run> runs;
    double width;
    std::vector<std::string> spans;
    std::vector<double> ys; // baselines, one per span
  };
  const double l1 = 8.95, l2 = 8.95 + 11.5, l3 = 8.95 + 23;
  const Case cases[] = {
      // "a Hello" (31.28) fits 32, "a Hello " (33.88) does not: the word moves on whole.
      {"wider only by its space", {run_of("a Hello ")}, 32, {"a ", "Hello "}, {l1, l2}},
      // On an empty line the same word is cut: its space alone starts the next line.
      {"alone and wider by its space", {run_of("Hello ")}, 24, {"Hello", " "}, {l1, l2}},
      // "abcdefghij" is 46.89 wide; one more letter passes 50. The last piece keeps the next
      // run's word beside it (49.49).
      {"thirty letters in 50",
       {run_of("abcdefghijabcdefghijabcdefghij"), run_of("i")},
       50,
       {"abcdefghij", "abcdefghij", "abcdefghiji"},
       {l1, l2, l3}},
      // Bold 20.52 × 1.04 = 21.34 and plain 21.88: two words with no space between them.
      {"bold then regular, broken", {bold, run_of("plain")}, 30, {"Bold", "plain"}, {l1, l2}},
      {"bold then regular, one line", {bold, run_of("plain")}, 60, {"Bold", "plain"}, {l1, l1}},
      {"a letter wider than the line", {run_of("WW")}, 1, {"W", "W"}, {l1, l2}},
      // Full-width letters and punctuation are an em each, as the built-in face draws them.
      {"full-width letters", {run_of("申请表（全）")}, 35, {"申请表", "（全）"}, {l1, l2}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto laid = xt::layout(one(c.runs), {0, 0, c.width, 0}, {}, helvetica(), no_embed);
    EXPECT_EQ(texts(laid), c.spans);
    ASSERT_EQ(laid.spans.size(), c.ys.size());
    for (std::size_t i = 0; i < c.ys.size(); ++i)
      EXPECT_NEAR(laid.spans[i].y, c.ys[i], 1e-9) << i;
  }
  // Two spans of one line follow each other by the first one's width.
  const auto laid = xt::layout(one({bold, run_of("plain")}), {0, 0, 60, 0}, {}, helvetica(),
                               no_embed);
  ASSERT_EQ(laid.spans.size(), 2u);
  EXPECT_TRUE(laid.spans[0].bold);
  EXPECT_NEAR(laid.spans[1].x, 20.52 * 1.04, 1e-9);
}

TEST(XfaTextLayout, PlainSplitsAtEveryLineBreakAndEmptyParagraphsTakeALine) {
  struct Case {
    const char *text;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      {"a\n\nb", {"a", "", "b"}},
      {"a\n", {"a", ""}},
      {"a\r\nb\rc", {"a", "b", "c"}},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", {"a", "b", "c"}},
      {"", {""}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    for (const auto &p : xt::plain(c.text)) {
      ASSERT_EQ(p.runs.size(), 1u);
      EXPECT_FALSE(p.runs[0].size || p.runs[0].embed || p.align);
      got.push_back(p.runs[0].text);
    }
    EXPECT_EQ(got, c.paragraphs);
  }
  // Three lines with the middle one empty; a final empty paragraph adds no line.
  auto laid = xt::layout(xt::plain("a\n\nb"), {0, 0, 100, 0}, {}, helvetica(), no_embed);
  EXPECT_EQ(texts(laid), (std::vector<std::string>{"a", "b"}));
  EXPECT_NEAR(laid.height, 3 * 11.5, 1e-9);
  EXPECT_NEAR(laid.spans[1].y, 8.95 + 23, 1e-9);
  EXPECT_NEAR(xt::measure_height(xt::plain("a\n"), {}, helvetica(), no_embed, 100), 11.5, 1e-9);
  EXPECT_EQ(xt::measure_height({}, {}, helvetica(), no_embed, 100), 0);
  xt::ParaFormat spaced;
  spaced.space_above = 2;
  spaced.space_below = 3;
  EXPECT_EQ(xt::measure_height(xt::plain(""), spaced, helvetica(), no_embed, 100), 5);
}

TEST(XfaTextLayout, AlignsWithoutTheTrailingSpaceAndPlacesVertically) {
  xt::ParaFormat right;
  right.h_align = {xm::HAlign::Right};
  right.margin_right = 10;
  auto laid = xt::layout(xt::plain("Hi "), {5, 0, 110, 0}, right, helvetica(), no_embed);
  ASSERT_EQ(laid.spans.size(), 1u);
  EXPECT_NEAR(laid.spans[0].x + 9.4, 5 + 100, 1e-9); // "Hi" ends at the right margin

  // The paragraph's own alignment wins over the format's; justify is set flush left.
  auto centred = one({run_of("Hi")});
  centred[0].align = xm::HAlign{xm::HAlign::Center};
  laid = xt::layout(centred, {0, 0, 100, 0}, right, helvetica(), no_embed);
  EXPECT_NEAR(laid.spans[0].x, (90 - 9.4) / 2, 1e-9);
  centred[0].align = xm::HAlign{xm::HAlign::Justify};
  EXPECT_EQ(xt::layout(centred, {0, 0, 100, 0}, right, helvetica(), no_embed).spans[0].x, 0);

  // Middle and bottom alignment move the text down, never up out of a low box.
  struct Case {
    xm::VAlign align;
    double box_height, baseline;
  };
  const Case cases[] = {{xm::VAlign::Middle, 31.5, 18.95}, {xm::VAlign::Middle, 5, 8.95},
                        {xm::VAlign::Bottom, 31.5, 28.95}, {xm::VAlign::Bottom, 5, 8.95}};
  for (const auto &c : cases) {
    xt::ParaFormat f;
    f.v_align = c.align;
    laid = xt::layout(xt::plain("x"), {0, 0, 100, c.box_height}, f, helvetica(), no_embed);
    EXPECT_NEAR(laid.spans.at(0).y, c.baseline, 1e-9) << c.box_height;
  }

  // A fixed line height holds for every line, whatever the size: 5 − 0 − 0.08 × 20.
  xt::ParaFormat fixed;
  fixed.line_height = 5;
  laid = xt::layout(xt::plain("a\nb"), {0, 0, 100, 0}, fixed, helvetica(20), no_embed);
  EXPECT_EQ(laid.height, 10);
  EXPECT_NEAR(laid.spans.at(1).y, 10 - 1.6, 1e-9);

  // The first line's indent moves it and narrows its room.
  xt::ParaFormat indented;
  indented.text_indent = 20;
  laid = xt::layout(xt::plain("Hello Hello"), {0, 0, 50, 0}, indented, helvetica(), no_embed);
  EXPECT_EQ(texts(laid), (std::vector<std::string>{"Hello ", "Hello"}));
  EXPECT_EQ(laid.spans[0].x, 20);
  EXPECT_EQ(laid.spans[1].x, 0);
}

TEST(XfaTextLayout, FamiliesSizesAndEmbeddedText) {
  struct Case {
    xt::Family::Value family;
    bool bold;
    double width; // of "Hello world" at 12, or of ten Courier letters
  };
  const Case cases[] = {
      {xt::Family::Mono, false, 72},        {xt::Family::Mono, true, 72},
      {xt::Family::Sans, true, 59.988 * 1.04}, {xt::Family::Serif, false, 59.988 * 0.92},
      {xt::Family::Serif, true, 59.988 * 0.96},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(xt::width_of(c.family == xt::Family::Mono ? "abcdé12345" : "Hello world", 12,
                             {c.family}, c.bold),
                c.width, 1e-9)
        << int(c.family) << c.bold;
  // A full-width letter is an em in Courier too, as the built-in face draws it.
  EXPECT_NEAR(xt::width_of("申请a", 12, {xt::Family::Mono}, false), 24 + 7.2, 1e-9);

  // Run sizes are held to 1 … 300; the line takes the largest.
  for (const auto &[size, drawn] : {std::pair{0.5, 1.0}, {500.0, 300.0}}) {
    xm::Run r = run_of("x");
    r.size = size;
    const auto laid = xt::layout(one({r}), {0, 0, 10000, 0}, {}, helvetica(), no_embed);
    EXPECT_EQ(laid.spans.at(0).size, drawn);
    EXPECT_NEAR(laid.height, 1.15 * std::max(drawn, 10.0), 1e-9);
  }

  // A run's own text is normalised; what the resolver gives is shown as it is.
  xm::Run embedded;
  embedded.embed = "total";
  const auto laid = xt::layout(one({run_of("a\tb\xC2\xAD" "c\xE2\x80\x93" "d\xE2\x80\x99 "), embedded}),
                               {0, 0, 1000, 0}, {}, helvetica(), [](std::string_view ref) {
                                 return ref == "total" ? std::string("1\t2") : std::string();
                               });
  EXPECT_EQ(texts(laid), (std::vector<std::string>{"a bc-d' 1\t2"}));
}

// A word of megabytes without a space is cut into the same pieces as measuring every prefix
// would give, in time proportional to its length.
TEST(XfaTextLayout, CutsAVeryLongWordByARunningWidth) {
  std::string word;
  for (int i = 0; i < 300; ++i)
    word += (i % 7 == 3) ? std::string("\xC3\xA9") : std::string(1, "Wil.m"[i % 5]);
  const double box = 37;
  std::vector<std::string> expected;
  std::string piece;
  for (std::size_t i = 0; i < word.size();) {
    const std::size_t n = static_cast<unsigned char>(word[i]) >= 0xC0 ? 2 : 1;
    const std::string c = word.substr(i, n);
    i += n;
    if (xt::width_of(piece + c, 10, {}, true) > box && !piece.empty()) {
      expected.push_back(piece);
      piece = c;
    } else {
      piece += c;
    }
  }
  expected.push_back(piece);
  xm::Run r = run_of(word);
  r.bold = true;
  EXPECT_EQ(texts(xt::layout(one({r}), {0, 0, box, 0}, {}, helvetica(), no_embed)), expected);

  const std::string huge(4'000'000, 'm');
  const auto laid = xt::layout(xt::plain(huge), {0, 0, 100, 0}, {}, helvetica(), no_embed);
  ASSERT_EQ(laid.spans.size(), 4'000'000 / 12 + 1); // 12 letters of 8.33 fit 100
  EXPECT_EQ(laid.spans[0].text, std::string(12, 'm'));
}

} // namespace
