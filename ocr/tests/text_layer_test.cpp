/*
 * Checks the content stream that text_layer writes, first as text and then through a PDF reader.
 * The table test compares the body token by token, the horizontal scale numerically, and holds the
 * number of lines against placeable. The reader test puts the layer on a one-page PDF and compares
 * the word boxes pdftotext reports with the ones asked for. The last test covers a character that
 * WinAnsi lacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "folvex/ocr/text_layer.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_ocr::PlacedWord;
using folvex_ocr::text_layer;

// Written even when no word is usable; the table test cuts both ends off to get at the words.
const std::string opening = "/OCR BMC\nBT\n3 Tr\n/QvHelv 1 Tf\n";
const std::string closing = "ET\nEMC\n";

// Splits at whitespace, so spacing and line breaks in the body are not compared.
std::vector<std::string> tokens(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

TEST(TextLayer, NoWordsGivesOnlyTheOpeningAndClosingLines) {
  EXPECT_EQ(text_layer({}), opening + closing);
}

// Helvetica's advances at size 1, from its metrics file: h, e, o, a and b 0.556, l 0.222,
// the parentheses 0.333 and the backslash 0.278.
const std::map<std::string, double> helvetica_at_1{{"hello", 2.112}, {"a(b)\\", 2.056}};

TEST(TextLayer, WritesOneMatrixLinePerUsableWord) {
  // W stands for the box's width over the word's Helvetica width at size 1.
  struct Case {
    const char* what;
    std::vector<PlacedWord> words;
    // The numbers follow from a box 0.93 em high with its baseline 0.21 em up: a height of 12
    // gives the scale 12 / 0.93 = 12.9032, and the origin rises by 0.21 * 12.9032 = 2.7097, from
    // 700 to 702.7097. In the quarter turn the same shift goes left, from 300 to 297.2903.
    std::string body;
  } cases[] = {
      {"the hello line of an upright page",
       {{"hello", {100, 700}, {50, 0}, {0, 12}}},
       "W 0 0 12.9032 100 702.7097 Tm (hello) Tj\n"},
      {"a quarter turn: along runs up, up runs left, zeros written as 0",
       {{"hello", {300, 100}, {0, 50}, {-12, 0}}},
       "0 W -12.9032 0 297.2903 100 Tm (hello) Tj\n"},
      {"rounding noise near zero is written as 0",
       {{"hello", {-0.00004, 3e-12}, {50, -1e-10}, {0, 12}}},
       "W 0 0 12.9032 0 2.7097 Tm (hello) Tj\n"},
      {"parentheses and backslashes are escaped",
       {{"a(b)\\", {0, 0}, {10, 0}, {0, 9.3}}},
       "W 0 0 10 0 2.1 Tm (a\\(b\\)\\\\) Tj\n"},
      {"empty text and boxes without height, length or a finite place are left out",
       {{"", {0, 0}, {10, 0}, {0, 9.3}},
        {"hello", {0, 0}, {10, 0}, {0, 0}},
        {"hello", {0, 0}, {0, 0}, {0, 9.3}},
        {"hello", {NAN, 0}, {10, 0}, {0, 9.3}},
        {"hello", {1, 2}, {50, 0}, {0, 9.3}}},
       "W 0 0 10 1 4.1 Tm (hello) Tj\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // What the layer writes is what `placeable` promises callers that count the words.
    const std::string layer = text_layer(c.words);
    std::size_t placeable = 0;
    for (const auto& w : c.words) placeable += folvex_ocr::placeable(w);
    // Four opening lines, one for each placeable word and two closing ones: the case with five
    // words, one of them usable, gives 4 + 1 + 2 = 7.
    EXPECT_EQ(static_cast<std::size_t>(std::count(layer.begin(), layer.end(), '\n')),
              std::count(opening.begin(), opening.end(), '\n') + placeable + 2);
    ASSERT_TRUE(layer.starts_with(opening) && layer.ends_with(closing)) << layer;
    const auto body = layer.substr(opening.size(), layer.size() - opening.size() - closing.size());
    const auto got = tokens(body), want = tokens(c.body);
    ASSERT_EQ(got.size(), want.size()) << body;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (want[i] != "W") {
        // Compared as text, so "-0" would fail. The origin of -0.00004 is above the layer's 1e-9
        // noise limit and must become 0 when the number is rounded.
        EXPECT_EQ(got[i], want[i]) << body;
        continue;
      }
      // The scale is checked against the last word, so a case with several words must have its
      // usable one at the end.
      const auto& w = c.words.back();
      const double along = std::hypot(w.along.x, w.along.y);
      // For a box 50 wide, "hello" gives 50 / 2.112 = 23.6742; the tolerance is the rounding error
      // of four decimals.
      EXPECT_NEAR(std::stod(got[i]), along / helvetica_at_1.at(w.text), 5e-5);
      EXPECT_LE(got[i].size(), got[i].find('.') + 5) << "four decimals at most";
    }
  }
}

// The layer on a page with its font as the program adds it: pdftotext finds each word from the
// left edge of its box to the right one, narrow letters and wide capitals alike.
TEST(TextLayer, AReaderFindsEachWordAcrossItsBox) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  const std::vector<PlacedWord> words{{"fill", {100, 700}, {40, 0}, {0, 14}},
                                      {"Old", {200, 700}, {30, 0}, {0, 14}},
                                      {"extinguishers", {100, 600}, {120, 0}, {0, 14}},
                                      {"Quiet", {300, 600}, {50, 0}, {0, 14}}};
  const std::string layer = text_layer(words);
  folvex_testing::TempDir dir;
  const auto pdf = dir / "layer.pdf";
  folvex_testing::write_file(
      pdf, folvex_testing::pdf_with_objects(
               {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                    "/Resources << /Font << /QvHelv << /Type /Font /Subtype /Type1 /BaseFont "
                    "/Helvetica /Encoding /WinAnsiEncoding >> >> >> >>"},
                {4, "<< /Length " + std::to_string(layer.size()) + " >>\nstream\n" + layer +
                        "\nendstream"}}));
  const auto run = folvex_testing::run_tool({"pdftotext", "-bbox", pdf.string(), "-"});
  ASSERT_EQ(run.exit_code, 0);
  for (const PlacedWord& w : words) {
    SCOPED_TRACE(w.text);
    const auto at = run.output.find(">" + w.text + "</word>");
    ASSERT_NE(at, std::string::npos) << run.output;
    // The coordinates are attributes in front of the text, so the row runs from the nearest
    // "<word" before the match up to the match.
    const auto row = run.output.substr(run.output.rfind("<word", at), at - run.output.rfind("<word", at));
    const auto value = [&](const std::string& key) {
      const auto p = row.find(key + "=\"");
      return std::stod(row.substr(p + key.size() + 2));
    };
    EXPECT_NEAR(value("xMin"), w.origin.x, 0.01) << row;
    // The words lie level, so the right edge is origin.x + along.x. It fits only if the layer
    // scales by the same widths the reader measures with.
    EXPECT_NEAR(value("xMax"), w.origin.x + w.along.x, 0.01) << row;
  }
}

TEST(TextLayer, WritesCharactersOutsideWinAnsiAsQuestionMarks) {
  // The euro sign has a WinAnsi byte, 0x80; the other character takes three bytes in UTF-8 but
  // must give a single question mark.
  const std::string layer = text_layer({{"\xE2\x82\xAC\xE4\xB8\x80", {0, 0}, {10, 0}, {0, 9.3}}});
  EXPECT_NE(layer.find(" Tm (\x80?) Tj\n"), std::string::npos) << layer;
}

}  // namespace
