// Page text of pages as real-world files paint them: clip-only and pattern-filled text, text off
// the displayed page, typographic spaces and ligatures, strings painted over each other and Type 3
// fonts with oversized glyph boxes, each compared with pdftotext or MuPDF's own text.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "folvex/render/raster/raster.h"
#include "folvex/render/text/text_query.h"
#include "folvex/testing/testing.h"
#include "mutool_draw.h"

namespace folvex_render::text {
namespace {

using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

// Takes dictionary entries without the surrounding brackets. /Length counts the data bytes alone;
// the line feeds after "stream" and before "endstream" lie outside it.
std::string stream_object(std::string_view dict, std::string_view data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, data.size(), data);
}

// Helvetica as /F1, codes 128 up named: no-break, en, narrow no-break, ideographic and thin
// spaces, then the fl ligature.
const char* const font =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
    "/Differences [128 /uni00A0 /uni2002 /uni202F /uni3000 /uni2009 /uniFB02] >> >>";

// The default page is 612 by 792 points. page_extra goes into the page dictionary, for instance a
// /CropBox, while resources goes beside /Font inside /Resources.
std::string page_pdf(std::string_view content, std::string_view page_extra = "",
                     std::string_view resources = "", const Objects& more = {},
                     std::string_view fonts = "/F1 5 0 R") {
  // Objects 1 to 5 are taken here, so the numbers in more have to start at 6. Object 5 is written
  // even when fonts names further ones.
  Objects objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] {} /Resources << "
                      "/Font << {} >> {} >> /Contents 4 0 R >>",
                      page_extra, fonts, resources)},
      {4, stream_object("", content)},
      {5, font}};
  objects.insert(objects.end(), more.begin(), more.end());
  return folvex_testing::pdf_with_objects(objects);
}

PageText text_of_page(const std::string& pdf) {
  raster::PageRenderer renderer(folvex_render_tests::bytes_of(pdf), {});
  raster::RenderRequest r;
  // Asks the renderer for text; the other request fields keep their defaults.
  r.kind = raster::RenderKind::Text;
  const raster::RenderedPage out = renderer.render(r);
  EXPECT_FALSE(out.error);
  // EXPECT_FALSE above records a failure but carries on, so a render without text yields an empty
  // page and the caller's comparison fails too, without a null dereference.
  return out.text ? *out.text : PageText{};
}

std::string real_world_text(const PageText& page) { return text_of(page, 0, page.glyphs.size()); }

// The words of an outside tool's text, one space between them.
std::string words(const std::string& text) {
  std::string out, word;
  // The added space ends the last word, which would otherwise stay in word and be lost.
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\f') {
      // The separator goes before each word but the first, so the result has no leading or
      // trailing space, and runs of blanks, line feeds and form feeds collapse to one space.
      if (!word.empty()) out += (out.empty() ? "" : " ") + word;
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

std::string tool_text(const std::vector<std::string>& argv_before_file, const std::string& pdf) {
  // The directory has to outlive the tool run, since the tool reads in.pdf from it.
  folvex_testing::TempDir tmp;
  folvex_testing::write_file(tmp / "in.pdf", pdf);
  std::vector<std::string> argv = argv_before_file;
  argv.push_back((tmp / "in.pdf").string());
  // For pdftotext a "-" after the input file means standard output. The mutool calls already name
  // standard output with "-o -" ahead of the file.
  argv.push_back("-");
  const auto run = folvex_testing::run_tool(argv, true);
  // Prints the tool's name on failure and continues, so the caller still compares whatever text
  // came out.
  EXPECT_EQ(run.exit_code, 0) << argv[0];
  return words(run.output);
}

TEST(RealWorldText, ClipOnlyAndPatternFilledTextIsReadOnceAsPdftotextReadsIt) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  // Object 6 is a tiling pattern and object 7 an axial shading, named P0 and P1 in the page's
  // resources.
  const Objects patterns = {
      {6, stream_object("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 "
                        "/YStep 4 /Resources << >>",
                        "1 0 0 rg 0 0 2 2 re f")},
      {7, "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 600 "
          "0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>"}};
  // Mode 7 adds glyphs to the clip without painting them: "Clipped" shows through the blue
  // rectangle filled afterwards, and "Alone" has nothing painted through it. Modes 4 and 2 paint
  // and clip, or fill and stroke, so those words could be reported twice. The q and Q pairs
  // confine each clip; without them it would cut off the text that follows.
  const std::string pdf = page_pdf(
      "q BT /F1 24 Tf 72 700 Td 7 Tr (Clipped) Tj ET 0 0 1 rg 0 0 612 792 re f Q "
      "q BT /F1 24 Tf 72 650 Td 7 Tr (Alone) Tj ET Q "
      "BT /F1 24 Tf 72 600 Td /Pattern cs /P0 scn (Tiled) Tj ET "
      "BT /F1 24 Tf 72 500 Td /Pattern cs /P1 scn (Shaded) Tj ET "
      "q BT /F1 24 Tf 72 400 Td 4 Tr (Both) Tj ET Q "
      "BT /F1 24 Tf 72 300 Td 2 Tr /Pattern CS /P0 SCN (Stroked) Tj ET",
      "", "/Pattern << /P0 6 0 R /P1 7 0 R >>", patterns);
  const std::string expected = tool_text({"pdftotext"}, pdf);
  // Pins the tool's answer as well, so that two equally empty or wrong texts cannot agree
  // unnoticed.
  EXPECT_EQ(expected, "Clipped Alone Tiled Shaded Both Stroked");
  EXPECT_EQ(words(real_world_text(text_of_page(pdf))), expected);
}

TEST(RealWorldText, GlyphsOffTheDisplayedPageAreNotText) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  // A small crop of a large drawing: one word inside, one far outside, one across the edge.
  const std::string pdf = page_pdf(
      "BT /F1 24 Tf 20 100 Td (Inside) Tj ET BT /F1 24 Tf 400 600 Td (Outside) Tj ET "
      "BT /F1 24 Tf 150 150 Td (Edge) Tj ET BT /F1 24 Tf -300 100 Td (Left) Tj ET",
      "/CropBox [0 0 200 200]");
  // mutool lists them in painting order, the page text in reading order.
  const std::string expected =
      tool_text({"mutool", "draw", "-q", "-F", "txt", "-o", "-"}, pdf);
  // "Edge" starts at x = 150 and is about 56 points wide, so its last letter crosses the crop's
  // right edge at 200 and is still listed.
  EXPECT_EQ(expected, "Inside Edge");
  const PageText page = text_of_page(pdf);
  // The baseline of "Edge" is at y = 150, above that of "Inside" at 100, so it is read first
  // although it is painted second.
  EXPECT_EQ(words(real_world_text(page)), "Edge Inside");
  EXPECT_TRUE(find_opts(page, "Outside", false, false).empty());
  // Six glyphs of "Inside" and four of "Edge". The area reaches far beyond the crop, so a kept
  // off-page glyph would raise the count.
  EXPECT_TRUE(glyphs_in(page, Rect{-1000, -1000, 1000, 1000}).size() == 10u);
}

TEST(RealWorldText, AWordPastAnyOneEdgeOfThePageIsNotText) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  // Each word lies wholly past one edge of a 200-point crop, alone: the page is checked for such
  // glyphs edge by edge.
  struct Case {
    const char* edge;
    int x, y;
  };
  // "Past" is about 48 points wide at this size, so from x = -300 it ends near -252, well clear of
  // the page.
  const Case cases[] = {{"left", -300, 100}, {"right", 260, 100}, {"top", 20, 260},
                        {"bottom", 20, -60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const std::string pdf = page_pdf(
        fmt::format("BT /F1 24 Tf 20 100 Td (Inside) Tj ET BT /F1 24 Tf {} {} Td (Past) Tj ET",
                    c.x, c.y),
        "/CropBox [0 0 200 200]");
    EXPECT_EQ(tool_text({"mutool", "draw", "-q", "-F", "txt", "-o", "-"}, pdf), "Inside");
    EXPECT_EQ(words(real_world_text(text_of_page(pdf))), "Inside");
  }
}

TEST(RealWorldText, TypographicSpacesBreakWordsAndLigaturesAreFoundByTheirLetters) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  // The doubled backslashes leave octal escapes for the PDF string: \200 to \204 are codes 128 to
  // 132, the five spaces of the font above, and \205 is 133, the ligature.
  const std::string pdf = page_pdf(
      "BT /F1 24 Tf 72 700 Td (a\\200b\\201c\\202d\\203e\\204f) Tj ET "
      "BT /F1 24 Tf 72 600 Td (\\205avor) Tj ET");
  const PageText page = text_of_page(pdf);
  // MuPDF's text: the spaces as spaces, the ligature as its letters.
  EXPECT_EQ(tool_text({"mutool", "draw", "-q", "-F", "txt", "-o", "-"}, pdf),
            "a b c d e f flavor");
  // Six letters and five space glyphs make 11 glyphs, with the letters at even indices.
  EXPECT_EQ(text_of(page, 0, 11), "a b c d e f");
  for (std::size_t i = 0; i < 11; i += 2) {
    SCOPED_TRACE(i);
    const auto word = word_at(page, i);
    ASSERT_TRUE(word);
    // word_at includes both ends, so a one-letter word has the same first and last index.
    EXPECT_EQ(word->first, i);
    EXPECT_EQ(word->second, i);
  }
  const auto found = find_opts(page, "flavor", false, true);
  ASSERT_EQ(found.size(), 1u);
  // The needle's "f" and "l" are matched by the single painted ligature, and the range found reads
  // back as the letters.
  EXPECT_EQ(text_of(page, found[0].start, found[0].end), "flavor");
  // A plain space in the needle matches the narrow no-break space between c and d, even with case
  // matching on.
  EXPECT_EQ(find_opts(page, "c d", true, false).size(), 1u);
  // The bytes are U+FB02 in UTF-8, so the needle may hold the ligature itself. The literal is
  // split because "a" is a hexadecimal digit and would be read as part of the \x82 escape.
  EXPECT_EQ(find_opts(page, "\xEF\xAC\x82" "avor", false, false).size(), 1u);
}

TEST(RealWorldText, StringsPaintedOverEachOtherKeepTheirOwnOrder) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  // "Hello" and "World" share one origin, so sorting their glyphs by x would interleave the
  // letters. On the second line Td moves 80 points from the line's start, to x = 152, which leaves
  // a gap of about 27 points after "Plain" and so a word break.
  const std::string pdf = page_pdf(
      "BT /F1 24 Tf 72 700 Td (Hello) Tj ET BT /F1 24 Tf 72 700 Td (World) Tj ET "
      "BT /F1 24 Tf 72 600 Td (Plain) Tj 80 0 Td (line) Tj ET");
  // MuPDF's text keeps each string whole, in painting order.
  EXPECT_EQ(tool_text({"mutool", "draw", "-q", "-F", "txt", "-o", "-"}, pdf),
            "Hello World Plain line");
  EXPECT_EQ(words(real_world_text(text_of_page(pdf))), "Hello World Plain line");
}

// "Account messages" in a Type 3 font whose glyphs declare a d1 box far larger than their
// advance, at several font matrices and sizes.
std::string type3_pdf(std::string_view matrix, int advance, std::string_view box, double size) {
  const std::string text = "Account messages";
  std::string letters;
  // Collects the distinct letters, since each one needs a single glyph procedure: "Account
  // messages" has 11.
  for (char c : text)
    if (c != ' ' && letters.find(c) == std::string::npos) letters += c;
  Objects objects;
  std::string procs, differences = "[32 /space", widths;
  // Glyph procedures take numbers from 20 up, clear of the page's objects 1 to 5 and the font's 6.
  std::uint32_t n = 20;
  for (char c : letters + " ") {
    const bool space = c == ' ';
    // The d1 operator states the advance and then the box. A letter paints a bar 0.8 of the
    // advance wide, far inside the declared box; the space paints nothing and advances half as
    // far.
    const std::string body = space ? fmt::format("{} 0 0 0 0 0 d1", advance / 2)
                                   : fmt::format("{} 0 {} d1 0 0 {} {} re f", advance, box,
                                                 advance * 0.8, advance);
    objects.push_back({n, stream_object("", body)});
    // n moves on here, after the object was stored under the same number; the two have to agree
    // for the font to find its procedure.
    procs += fmt::format("/{} {} 0 R ", space ? std::string("space") : std::string(1, c), n++);
    if (!space) differences += fmt::format(" {} /{}", static_cast<int>(c), c);
  }
  differences += "]";
  // /Widths needs one entry per code from 32 to 127. The values repeat the advances given to d1,
  // and codes without a glyph get 0.
  for (int code = 32; code < 128; ++code)
    widths += fmt::format("{} ", code == 32                                    ? advance / 2
                                 : letters.find(static_cast<char>(code)) != std::string::npos
                                     ? advance
                                     : 0);
  objects.push_back(
      {6, fmt::format("<< /Type /Font /Subtype /Type3 /FontBBox [{}] /FontMatrix [{}] /CharProcs "
                      "<< {} >> /Encoding << /Type /Encoding /Differences {} >> /FirstChar 32 "
                      "/LastChar 127 /Widths [{}] >>",
                      box, matrix, procs, differences, widths)});
  return page_pdf(fmt::format("BT /T3 {} Tf 72 700 Td ({}) Tj ET", size, text), "", "", objects,
                  "/F1 5 0 R /T3 6 0 R");
}

TEST(RealWorldText, TypeThreeGlyphsWithOversizedBoxesKeepEveryLetterAndTheWordBreak) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  struct Case {
    const char *matrix, *box;
    int advance;
    double size;
  };
  // In the first two cases a letter advances 600 * 0.001 * 12 = 7.2 points while its box is 48
  // points wide. The third has an advance of 0.6 points against a box of 20.5, and the fourth 24
  // against 84.
  const Case cases[] = {{"0.001 0 0 0.001 0 0", "-1000 -1000 3000 3000", 600, 12},
                        {"0.01 0 0 0.01 0 0", "-100 -100 300 300", 60, 12},
                        {"0.001 0 0 0.001 0 0", "-500 -500 20000 20000", 600, 1},
                        {"1 0 0 1 0 0", "-2 -2 5 5", 2, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix);
    const std::string pdf = type3_pdf(c.matrix, c.advance, c.box, c.size);
    EXPECT_EQ(tool_text({"pdftotext"}, pdf), "Account messages");
    // Compared without words(), so a stray or doubled space between letters fails here.
    EXPECT_EQ(real_world_text(text_of_page(pdf)), "Account messages");
  }
}

}  // namespace
}  // namespace folvex_render::text
